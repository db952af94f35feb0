/*
 * Works out the scheme and host a visitor used. Proxy headers count only for requests marked as
 * coming from a trusted gateway: the X-Forwarded-* header comes first, then the matching Forwarded
 * parameter. Without either, the request's own Host header, TLS flag and target scheme decide.
 * requestHost reduces the host to a lower-case name without its port.
 */
#include "server/request_origin.h"

#include "platform/ascii_text.h"

namespace {

// The first comma-separated entry of an X-Forwarded-* header, else the Forwarded parameter.
std::string gatewayValue(const Request& req, std::string_view xHeader, std::string_view param) {
    if (!req.fromTrustedGateway) return {};
    std::string x = req.headerValue(xHeader);
    if (!x.empty()) {
        // Only the first entry counts, so "a.example, b.example" gives "a.example"; an entry that
        // trims to nothing falls through to Forwarded.
        std::string_view first = trimSpace(std::string_view(x).substr(0, x.find(',')));
        if (!first.empty()) return std::string(first);
    }
    std::string forwarded = req.headerValue("Forwarded");
    if (!forwarded.empty()) return forwardedParam(forwarded, param);
    return {};
}

// "host:port" or "[v6]:port" gives the host; otherwise nothing.
std::optional<std::string_view> splitHostPort(std::string_view text) {
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view rest = text.substr(close + 1);
        // Exactly one colon must follow "]": "[::1]:80" gives "::1", while "[::1]" or "[::1]:80:1"
        // give nothing.
        if (rest.empty() || rest.front() != ':' || rest.find(':', 1) != std::string_view::npos) {
            return std::nullopt;
        }
        return text.substr(1, close - 1);
    }
    size_t colon = text.find(':');
    // A bare host with two or more colons, such as an unbracketed IPv6 address, gives nothing
    // here.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    return text.substr(0, colon);
}

}  // namespace

std::string forwardedParam(std::string_view headerValue, std::string_view key) {
    std::string prefix = toLowerASCII(key) + "=";
    std::string_view rest = headerValue;
    while (true) {
        // Commas and semicolons both end a piece, so "for=a;proto=https, host=x" is scanned as
        // three pieces, and the first match wins.
        size_t cut = rest.find_first_of(",;");
        std::string_view piece = trimSpace(rest.substr(0, cut));
        if (toLowerASCII(piece.substr(0, prefix.size())) == prefix && piece.size() >= prefix.size()) {
            std::string_view value = trimSpace(piece.substr(prefix.size()));
            while (!value.empty() && value.front() == '"') value.remove_prefix(1);
            while (!value.empty() && value.back() == '"') value.remove_suffix(1);
            return std::string(value);
        }
        if (cut == std::string_view::npos) return {};
        rest = rest.substr(cut + 1);
    }
}

std::string forwardedProto(const Request& req) {
    return gatewayValue(req, "X-Forwarded-Proto", "proto");
}

std::string forwardedHost(const Request& req) {
    return gatewayValue(req, "X-Forwarded-Host", "host");
}

std::string baseURL(const Request& req) {
    std::string scheme = forwardedProto(req);
    if (scheme.empty()) {
        scheme = req.tls ? "https" : (!req.targetScheme.empty() ? req.targetScheme : "http");
    }
    std::string host = forwardedHost(req);
    if (host.empty()) host = req.headerValue("Host");
    return scheme + "://" + host;
}

std::string requestHost(const Request& req) {
    std::string raw = forwardedHost(req);
    if (raw.empty()) raw = req.headerValue("Host");
    std::string_view text = trimSpace(raw);
    if (text.empty()) return {};
    if (auto host = splitHostPort(text)) return toLowerASCII(*host);
    // Without a clean host:port split, the text up to any first colon is used, so "Example.com"
    // becomes "example.com".
    return toLowerASCII(text.substr(0, text.find(':')));
}

bool isMorlaRequest(const Request& req, std::string_view platformDomain) {
    return requestHost(req).find(platformDomain) != std::string::npos;
}

bool isSecureRequest(const Request& req) {
    std::string proto = forwardedProto(req);
    if (!proto.empty()) return equalsIgnoreCase(proto, "https");
    return req.tls;
}
