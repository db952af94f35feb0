/*
 * Decodes URL-encoded query strings and form bodies into ordered key/value lists and encodes text
 * for URLs with Boost.URL. parseForm fills the body list only for POST, PUT or PATCH with the
 * urlencoded content type, and it parses the raw query in every case. Form::value prefers a key's
 * body value over its query value. One bad percent escape fails the whole parse.
 */
#include "server/http/form.h"

#include "platform/ascii_text.h"

#include <boost/url/encode.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace urls = boost::urls;

namespace {

std::optional<std::string> decodeComponent(std::string_view piece) {
    // Malformed escapes such as "%zz" or a trailing "%" are rejected here.
    auto checked = urls::make_pct_string_view(piece);
    if (!checked) return std::nullopt;
    urls::encoding_opts opts;
    // '+' decodes to a space, as form encoding requires.
    opts.space_as_plus = true;
    std::string decoded;
    checked->decode(opts, urls::string_token::assign_to(decoded));
    return decoded;
}

bool isURLEncodedForm(const Request& req) {
    std::string type = req.headerValue("Content-Type");
    // Parameters after ';', such as charset, are ignored, and the type compares without regard to
    // case.
    return equalsIgnoreCase(trimSpace(std::string_view(type).substr(0, type.find(';'))),
                            "application/x-www-form-urlencoded");
}

bool methodHasFormBody(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "PATCH";
}

}  // namespace

std::optional<QueryValues> parseQuery(std::string_view encoded) {
    QueryValues values;
    while (!encoded.empty()) {
        size_t amp = encoded.find('&');
        std::string_view pair = encoded.substr(0, amp);
        encoded = amp == std::string_view::npos ? std::string_view() : encoded.substr(amp + 1);
        // Empty pairs, as in "a&&b", are skipped.
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        auto key = decodeComponent(pair.substr(0, eq));
        // A key without '=' gets an empty value.
        auto value = decodeComponent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        values.emplace_back(std::move(*key), std::move(*value));
    }
    return values;
}

std::string firstValue(const QueryValues& values, std::string_view key) {
    for (const auto& [k, v] : values) {
        if (k == key) return v;
    }
    return {};
}

bool hasKey(const QueryValues& values, std::string_view key) {
    for (const auto& entry : values) {
        if (entry.first == key) return true;
    }
    return false;
}

std::string Form::value(std::string_view key) const {
    // Because hasKey is checked first, a body key with an empty value still beats the query.
    if (hasKey(body, key)) return firstValue(body, key);
    return firstValue(query, key);
}

FormResult parseForm(const Request& req) {
    Form form;
    if (methodHasFormBody(req.method) && isURLEncodedForm(req)) {
        // A body larger than kMaxFormBody is an error and is not parsed.
        if (req.body.size() > kMaxFormBody) return {std::nullopt, "http: POST too large"};
        auto body = parseQuery(req.body);
        if (!body) return {std::nullopt, "invalid URL escape in form body"};
        form.body = std::move(*body);
    }
    auto query = parseQuery(req.rawQuery);
    if (!query) return {std::nullopt, "invalid URL escape in query"};
    form.query = std::move(*query);
    return {std::move(form), {}};
}

QueryValues queryValues(const Request& req) {
    // Bad escapes yield an empty list here instead of an error.
    return parseQuery(req.rawQuery).value_or(QueryValues{});
}

std::string escapeQueryComponent(std::string_view text) {
    urls::encoding_opts opts;
    opts.space_as_plus = true;
    // Spaces become '+', and only unreserved characters stay unencoded.
    return urls::encode(text, urls::unreserved_chars, opts);
}

std::string escapePath(std::string_view path) {
    // Path characters and '/' stay as they are; everything else is percent-encoded.
    return urls::encode(path, urls::pchars + '/');
}
