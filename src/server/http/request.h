#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One HTTP request as a handler sees it.
struct Request {
    std::string method;      // "GET", as sent
    std::string target;      // the request target exactly as sent ("/open?path=/a%20b")
    std::string path;        // percent-decoded path of the target
    std::string rawPath;     // the path as sent, still escaped
    std::string rawQuery;    // the query as sent, without "?"
    std::string targetScheme;  // scheme of an absolute-form target, else empty
    HeaderList headers;      // in arrival order, names as sent
    std::string body;
    std::string peerAddress;     // remote address of the connection, e.g. "127.0.0.1"
    bool tls = false;            // the connection itself is TLS (never, today)
    bool fromTrustedGateway = false;  // the peer is one of the trusted gateway addresses

    // First line of a header, name matched without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // The same, or empty text when absent.
    std::string headerValue(std::string_view name) const;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);
