#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time_point.h"

// One share link: what is shared, how it is shown, and who may use it.
struct Share {
    std::string ID;    // 20 lowercase hex digits; also the key in the store
    std::string Path;  // a path under the document root, or an http(s) URL
    std::string Name;
    bool IsDir = false;
    int64_t Size = 0;
    Time ModTime;  // zero when unknown
    std::string Mime;
    Time CreatedAt;
    std::optional<Time> ExpiresAt;  // none: never expires
    std::string PasswordHash;       // SHA-256 hex of the password; empty: no password
    std::string ZipPath;            // finished archive of a directory share
    bool Disabled = false;
    std::optional<bool> AllowDownload;  // none counts as allowed
};
