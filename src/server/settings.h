#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "server/trusted_proxies.h"

// Deployment settings, read once from the environment at start.
struct Settings {
    std::string root;            // OXA_ROOT: base of every fixed path
    std::string listen;          // OXA_LISTEN: "host:port"
    TrustedProxies trustedProxies;  // OXA_TRUSTED_PROXIES
    std::string platformDomain;  // OXA_PLATFORM_DOMAIN
    std::string previewURL;      // OXA_PREVIEW_URL
    std::string tunnelTarget;    // OXA_TUNNEL_TARGET
    size_t maxConnections = 0;   // OXA_MAX_CONNECTIONS
    std::string cloudflaredBin;  // CLOUDFLARED_BIN

    std::string sharesFile() const { return root + "/var/shares.json"; }
    std::string usersFile() const { return root + "/var/users.json"; }
    std::string tunnelSettingsFile() const { return root + "/var/tunnel_settings.json"; }
    std::string zipsDir() const { return root + "/var/zips"; }
    std::string documentRoot() const { return root + "/document"; }
};

// nullopt with an error text when a setting cannot be understood.
std::optional<Settings> loadSettings(std::string& error);
