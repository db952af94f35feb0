/*
 * Parses a comma-separated list of addresses and CIDR networks into base and prefix-length pairs,
 * then tests peer addresses against them. Both parsing and matching pass addresses through
 * unmapped, so IPv4-mapped IPv6 forms compare as plain IPv4. samePrefix then compares the leading
 * prefix bits of the raw bytes.
 */
#include "server/trusted_proxies.h"

#include <charconv>

#include "platform/ascii_text.h"

namespace ip = boost::asio::ip;

namespace {

// IPv4-mapped IPv6 peers ("::ffff:10.0.0.1") are matched as the IPv4 address they carry.
ip::address unmapped(const ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped()) {
        return ip::make_address_v4(ip::v4_mapped, a.to_v6());
    }
    return a;
}

template <size_t N>
bool samePrefix(const std::array<unsigned char, N>& a, const std::array<unsigned char, N>& b,
                unsigned bits) {
    // Compares whole bytes first, then one masked partial byte. With bits 12, byte 0 uses mask
    // 0xFF, byte 1 uses mask 0xF0, and then the loop stops. A prefix of zero bits matches
    // everything.
    for (size_t i = 0; i < N && bits > 0; ++i) {
        unsigned take = bits >= 8 ? 8 : bits;
        unsigned char mask = static_cast<unsigned char>(0xFF << (8 - take));
        if ((a[i] & mask) != (b[i] & mask)) return false;
        bits -= take;
    }
    return true;
}

}  // namespace

std::optional<TrustedProxies> TrustedProxies::parse(std::string_view list, std::string& error) {
    TrustedProxies proxies;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = trimSpace(list.substr(0, comma));
        // Empty entries, as in "a,,b" or after a trailing comma, are skipped. An empty list yields
        // no networks, so contains then returns false for every peer.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry.empty()) continue;
        size_t slash = entry.find('/');
        boost::system::error_code ec;
        ip::address base = unmapped(ip::make_address(std::string(entry.substr(0, slash)), ec));
        unsigned maxBits = base.is_v4() ? 32 : 128;
        // An entry with no slash is a single host, a /32 or a /128.
        unsigned bits = maxBits;
        if (!ec && slash != std::string_view::npos) {
            std::string_view digits = entry.substr(slash + 1);
            auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
            // Rejects an empty or non-numeric length, trailing characters as in "/8x", and any
            // length above the family's maximum.
            if (err != std::errc() || end != digits.data() + digits.size() || bits > maxBits) {
                ec = make_error_code(boost::system::errc::invalid_argument);
            }
        }
        if (ec) {
            error = "invalid trusted proxy entry \"" + std::string(entry) + "\"";
            return std::nullopt;
        }
        proxies.networks_.push_back({base, bits});
    }
    return proxies;
}

bool TrustedProxies::contains(const ip::address& peer) const {
    ip::address addr = unmapped(peer);
    for (const auto& net : networks_) {
        // Families are matched separately, so an IPv6 peer that is not IPv4-mapped never matches
        // an IPv4 network.
        if (net.base.is_v4() && addr.is_v4() &&
            samePrefix(net.base.to_v4().to_bytes(), addr.to_v4().to_bytes(), net.prefixBits)) {
            return true;
        }
        if (net.base.is_v6() && addr.is_v6() &&
            samePrefix(net.base.to_v6().to_bytes(), addr.to_v6().to_bytes(), net.prefixBits)) {
            return true;
        }
    }
    return false;
}
