/*
 * Reads settings from environment variables; each is trimmed and falls back to a default when
 * unset or blank. Two settings are checked because they can be malformed: the trusted proxy list
 * and the connection cap.
 */
#include "server/settings.h"

#include "platform/ascii_text.h"
#include "platform/clean_path.h"

#include <charconv>
#include <filesystem>
#include <cstdlib>
#include <string_view>

namespace {

std::string envOr(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    std::string text(value ? trimSpace(value) : std::string_view());
    return text.empty() ? std::string(fallback) : text;
}

}  // namespace

std::optional<Settings> loadSettings(std::string& error) {
    Settings s;
    // Paths are compared by text to keep shares under the document root, so the base must be
    // absolute and clean.
    s.root = cleanPath(std::filesystem::absolute(envOr("OXA_ROOT", "/oxaapp")).string());
    s.listen = envOr("OXA_LISTEN", "0.0.0.0:13335");
    s.platformDomain = envOr("OXA_PLATFORM_DOMAIN", "morla.cloud");
    s.previewURL = envOr("OXA_PREVIEW_URL", "http://127.0.0.1:8012");
    s.tunnelTarget = envOr("OXA_TUNNEL_TARGET", "http://127.0.0.1:13335");
    // The default binary path is built from root, so it must come after root is set.
    s.cloudflaredBin = envOr("CLOUDFLARED_BIN", s.root + "/pkg/content/cloudflared");

    auto proxies = TrustedProxies::parse(envOr("OXA_TRUSTED_PROXIES", ""), error);
    if (!proxies) return std::nullopt;
    s.trustedProxies = std::move(*proxies);

    std::string cap = envOr("OXA_MAX_CONNECTIONS", "256");
    auto [end, err] = std::from_chars(cap.data(), cap.data() + cap.size(), s.maxConnections);
    // The whole text must be a number above zero, so "0", "-1" and "12a" are all refused.
    if (err != std::errc() || end != cap.data() + cap.size() || s.maxConnections == 0) {
        error = "OXA_MAX_CONNECTIONS must be a positive number, got \"" + cap + "\"";
        return std::nullopt;
    }
    return s;
}
