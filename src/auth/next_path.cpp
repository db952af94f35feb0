#include "auth/next_path.h"

#include <boost/url/encode.hpp>
#include <boost/url/grammar/lut_chars.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>

#include "platform/ascii_text.h"
#include "server/http/form.h"

namespace urls = boost::urls;

namespace {

// Characters a URL reference may hold as they are, besides '%'.
constexpr auto kReferenceChars = urls::pchars + '/' + '?' + '#';
// Decoded path characters that would read differently when the value is followed or posted back:
// '%' would start an escape, '?' a query and '#' a fragment.
constexpr auto kPlainPathChars = ~urls::grammar::lut_chars("%?#");

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// A path a browser resolves on this host: "//x" and "/\x" name another host.
bool isLocalPath(std::string_view path) {
    if (path.empty() || path[0] != '/') return false;
    if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;
    return std::none_of(path.begin(), path.end(), isControl);
}

// Escapes what a URL reference may not hold as it is, leaving every '%' (and so any bad
// escape) for the parser to judge.
std::string escapeStrayChars(std::string_view value) {
    std::string escaped;
    size_t at = 0;
    for (size_t percent = value.find('%'); percent != std::string_view::npos; percent = value.find('%', at)) {
        escaped += urls::encode(value.substr(at, percent - at), kReferenceChars);
        escaped += '%';
        at = percent + 1;
    }
    escaped += urls::encode(value.substr(at), kReferenceChars);
    return escaped;
}

// The decoded path as given back: still naming the same place when it is followed as a redirect,
// and unchanged when it comes back through sanitizeNext. Blanks at its end stay escaped, since
// the second pass would trim them.
std::string returnedPath(std::string_view path) {
    const size_t kept = path.find_last_not_of(' ') + 1;
    std::string returned = urls::encode(path.substr(0, kept), kPlainPathChars);
    for (size_t blank = kept; blank < path.size(); ++blank) returned += "%20";
    return returned;
}

}  // namespace

std::string sanitizeNext(std::string_view value) {
    value = trimSpace(value);
    if (value.empty() || std::any_of(value.begin(), value.end(), isControl)) return "/";
    // Links carry spaces and non-ASCII text unescaped, and so does a path this function gave
    // back (it is decoded): escape them so that such a value passes a second time unchanged.
    const std::string escaped = escapeStrayChars(value);
    auto parsed = urls::parse_uri_reference(escaped);
    if (!parsed) return "/";
    const urls::url_view& url = *parsed;
    // An empty authority ("///x") counts too: browsers read the next segment as the host.
    if (url.has_scheme() || url.has_authority()) return "/";

    const std::string decoded = url.path();
    if (!isLocalPath(decoded)) return "/";
    std::string path = returnedPath(decoded);
    if (url.has_query() && !url.encoded_query().empty()) {
        path += "?";
        path += url.encoded_query();
    }
    return path;
}

std::string oidcLoginURL(std::string_view next) {
    return "/oidc/login?next=" + escapeQueryComponent(next.empty() ? "/" : next);
}

std::string loginErrorMessage(std::string_view code) {
    code = trimSpace(code);
    if (code.empty()) return {};
    if (code == "oidc_disabled") return "OIDC 未配置或不可用，请使用本地账号登录。";
    return "登录失败，请重试。";
}
