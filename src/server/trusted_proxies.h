#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

// The platform gateway's addresses: only requests from these peers may speak for the visitor
// through forwarded and identity headers.
class TrustedProxies {
public:
    // "10.0.0.1, 192.168.0.0/16, ::1, fd00::/8"; nullopt and an error text on a bad entry.
    static std::optional<TrustedProxies> parse(std::string_view list, std::string& error);

    bool contains(const boost::asio::ip::address& peer) const;

private:
    struct Network {
        boost::asio::ip::address base;
        unsigned prefixBits;
    };
    std::vector<Network> networks_;
};
