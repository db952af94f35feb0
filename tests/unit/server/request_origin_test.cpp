/*
 * Checks how a request's public origin is worked out: forwarding headers count only when the peer
 * is a trusted gateway, with X-Forwarded-* read before Forwarded, and otherwise the Host header
 * and the connection decide. forwardedParam pulls one parameter out of a Forwarded value, baseURL
 * builds scheme plus host, isSecureRequest tests that scheme and requestHost gives the host
 * lowercased without a port.
 */
#include "server/request_origin.h"

#include <gtest/gtest.h>

namespace {

// trusted defaults to true, marking the peer as a trusted gateway.
Request requestWith(HeaderList headers, bool trusted = true) {
    Request req;
    req.headers = std::move(headers);
    req.fromTrustedGateway = trusted;
    return req;
}

// Pieces are split on both ',' and ';' and scanned in order; the first piece starting with key=
// decides even with an empty value, so "proto=;host=a, proto=https" gives "" for proto. The key
// compares without case, while the value keeps its case and loses surrounding quotes.
TEST(ForwardedParam, FirstMatchingPieceDecides) {
    struct Case {
        const char* header;
        const char* key;
        const char* want;
    } cases[] = {
        {"for=1.2.3.4;proto=https;host=\"Example.COM\"", "host", "Example.COM"},
        {"for=1.2.3.4;proto=https;host=\"Example.COM\"", "proto", "https"},
        {"proto=;host=a, proto=https", "proto", ""},
        {" PROTO = http ", "proto", ""},  // the prefix must be "proto=" once blanks are trimmed
        {"Proto=HTTP", "proto", "HTTP"},
        {"for=\"[::1]\";by=x", "host", ""},
        {"", "proto", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forwardedParam(c.header, c.key), c.want) << c.header << " / " << c.key;
    }
}

TEST(BaseURL, TrustedGatewayHeaders) {
    auto req = requestWith({{"Host", "internal:13335"},
                            {"X-Forwarded-Proto", "https, http"},
                            {"X-Forwarded-Host", "files.example.com:8443"}});
    // Only the first comma item of X-Forwarded-Proto is used, and X-Forwarded-Host is taken whole,
    // port included, in place of Host.
    EXPECT_EQ(baseURL(req), "https://files.example.com:8443");
    EXPECT_TRUE(isSecureRequest(req));
}

TEST(BaseURL, ForwardedHeaderWhenNoXForwarded) {
    auto req = requestWith({{"Host", "internal"},
                            {"Forwarded", "for=10.0.0.1;proto=https;host=\"Files.Example.COM\""}});
    // baseURL keeps the forwarded host's case while requestHost lowercases it and drops nothing
    // else here.
    EXPECT_EQ(baseURL(req), "https://Files.Example.COM");
    EXPECT_EQ(requestHost(req), "files.example.com");
}

TEST(BaseURL, UntrustedPeerHeadersAreIgnored) {
    auto req = requestWith({{"Host", "internal:13335"},
                            {"X-Forwarded-Proto", "https"},
                            {"X-Forwarded-Host", "evil.example"},
                            {"Forwarded", "proto=https;host=evil"}},
                           false);
    // With an untrusted peer every forwarding header is ignored, so Host and plain http are used.
    EXPECT_EQ(baseURL(req), "http://internal:13335");
    EXPECT_FALSE(isSecureRequest(req));
    EXPECT_EQ(requestHost(req), "internal");
}

TEST(BaseURL, EmptyFirstForwardedProtoFallsBackToConnection) {
    auto req = requestWith({{"Host", "h"}, {"Forwarded", "proto=, proto=https"}});
    // An empty proto in the first piece ends the search, so the later proto=https is never reached
    // and the connection's own scheme, http here, applies.
    EXPECT_EQ(baseURL(req), "http://h");
}

TEST(BaseURL, CapitalSchemeKeptAsGiven) {
    auto req = requestWith({{"Host", "h"}, {"X-Forwarded-Proto", "HTTPS"}});
    // isSecureRequest compares the scheme without case, but baseURL copies it unchanged.
    EXPECT_TRUE(isSecureRequest(req));
    EXPECT_EQ(baseURL(req), "HTTPS://h");
}

TEST(BaseURL, OnlyTheFirstHeaderLineCounts) {
    auto req = requestWith({{"Host", "h"}, {"X-Forwarded-Proto", "http"}, {"X-Forwarded-Proto", "https"}});
    // With duplicate header lines only the first is read, so "http" decides.
    EXPECT_FALSE(isSecureRequest(req));
}

TEST(RequestHost, Forms) {
    struct Case {
        const char* host;
        const char* want;
    } cases[] = {
        {"Files.Example.COM:8080", "files.example.com"},
        {"[::1]:8080", "::1"},
        {"a:b:c", "a"},
        {"  Plain  ", "plain"},
        {"", ""},
    };
    // These requests are untrusted, so only Host counts: it is trimmed and lowercased, brackets
    // and port are removed from "[::1]:8080", an unbracketed value is cut at its first colon
    // ("a:b:c" gives "a"), and empty stays empty.
    for (const auto& c : cases) {
        EXPECT_EQ(requestHost(requestWith({{"Host", c.host}}, false)), c.want) << c.host;
    }
}

TEST(IsMorlaRequest, SubstringOfTheHost) {
    // The check is a substring test on the host without case, so a longer name that merely
    // contains the domain text also passes.
    EXPECT_TRUE(isMorlaRequest(requestWith({{"Host", "Box.Morla.Cloud:443"}}, false), "morla.cloud"));
    EXPECT_TRUE(isMorlaRequest(requestWith({{"Host", "morla.cloud.evil"}}, false), "morla.cloud"));
    EXPECT_FALSE(isMorlaRequest(requestWith({{"Host", "example.com"}}, false), "morla.cloud"));
}

}  // namespace
