/*
 * Checks TrustedProxies::parse, which reads a comma-separated list of addresses and CIDR ranges or
 * reports the bad entry, and contains, which tells whether a peer falls inside any entry.
 */
#include "server/trusted_proxies.h"

#include <gtest/gtest.h>

namespace {

namespace ip = boost::asio::ip;

TEST(TrustedProxies, MatchesAddressesAndRanges) {
    std::string error;
    // Blanks around entries are trimmed, and single addresses and IPv4 and IPv6 ranges can be
    // mixed.
    auto proxies = TrustedProxies::parse(" 10.1.2.3, 192.168.0.0/16 ,fd00::/8,::1", error);
    ASSERT_TRUE(proxies) << error;
    struct Case {
        const char* peer;
        bool trusted;
    } cases[] = {
        {"10.1.2.3", true},           {"10.1.2.4", false},
        {"192.168.200.7", true},      {"192.169.0.1", false},
        {"fd12::5", true},            {"fe80::1", false},
        {"::1", true},                {"127.0.0.1", false},
        {"::ffff:10.1.2.3", true},    {"::ffff:192.168.1.1", true},
    };
    // IPv4-mapped IPv6 peers are matched against IPv4 entries, while the IPv6 loopback entry does
    // not cover the IPv4 loopback.
    for (const auto& c : cases) {
        EXPECT_EQ(proxies->contains(ip::make_address(c.peer)), c.trusted) << c.peer;
    }
}

TEST(TrustedProxies, EmptyTrustsNobody) {
    std::string error;
    // An empty list still parses; it simply has no entries to match.
    auto proxies = TrustedProxies::parse("", error);
    ASSERT_TRUE(proxies);
    EXPECT_FALSE(proxies->contains(ip::make_address("127.0.0.1")));
}

TEST(TrustedProxies, OddPrefixLengthsMaskPartialBytes) {
    std::string error;
    // A /9 keeps the first byte whole and only the top bit of the second: 127 is 0111 1111 and
    // matches, 128 is 1000 0000 and does not.
    auto proxies = TrustedProxies::parse("10.0.0.0/9", error);
    ASSERT_TRUE(proxies);
    EXPECT_TRUE(proxies->contains(ip::make_address("10.127.255.255")));
    EXPECT_FALSE(proxies->contains(ip::make_address("10.128.0.0")));
}

TEST(TrustedProxies, BadEntriesAreRefused) {
    // Prefixes over 32 for IPv4 or 128 for IPv6, non-numeric or empty prefixes and non-addresses
    // all fail, and the error quotes the offending entry.
    for (const char* list : {"10.0.0.0/33", "nonsense", "10.0.0.1/x", "::1/129", "1.2.3.4/"}) {
        std::string error;
        EXPECT_FALSE(TrustedProxies::parse(list, error)) << list;
        EXPECT_NE(error.find(list), std::string::npos) << error;
    }
}

}  // namespace
