/*
 * Splits a request target into raw path, raw query and, for the absolute form, scheme, then
 * percent-decodes the path; if any step fails, the whole target is refused.
 */
#include "server/http/request_target.h"

#include <boost/url/parse.hpp>
#include <boost/url/pct_string_view.hpp>

namespace {

std::optional<std::string> decodePath(std::string_view raw) {
    auto checked = boost::urls::make_pct_string_view(raw);
    if (!checked) return std::nullopt;
    std::string decoded = checked->decode();
    // A "%00" escape decodes to a NUL byte, so rejecting it keeps the decoded path free of
    // embedded terminators.
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    return decoded;
}

}  // namespace

std::optional<RequestTarget> parseRequestTarget(std::string_view target) {
    RequestTarget out;
    if (!target.empty() && target.front() == '/') {
        // Origin form is split by hand: browsers send characters such as "|" or "{" unescaped
        // in queries, which a strict URI grammar would refuse.
        size_t question = target.find('?');
        // substr with npos takes the rest, so "/a" gives no query while "/a?" gives an empty one.
        out.rawPath = std::string(target.substr(0, question));
        if (question != std::string_view::npos) out.rawQuery = std::string(target.substr(question + 1));
    } else {
        auto parsed = boost::urls::parse_absolute_uri(target);
        if (!parsed) return std::nullopt;
        out.scheme = std::string(parsed->scheme());
        std::string_view path = parsed->encoded_path();
        out.rawPath = std::string(path.empty() ? std::string_view("/") : path);
        out.rawQuery = std::string(parsed->encoded_query());
    }
    auto path = decodePath(out.rawPath);
    if (!path) return std::nullopt;
    out.path = std::move(*path);
    return out;
}
