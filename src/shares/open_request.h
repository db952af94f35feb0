#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time_point.h"
#include "server/http/request.h"

// What the owner (or a program in the owner's browser) asks to share, as posted to /open.
struct OpenRequest {
    std::string Path;          // local path under the document root, or a remote URL
    std::string Password;      // empty for none; at most 6 bytes
    int64_t ExpireHours = 0;   // used only when ExpireValue is 0; 0 for none
    int64_t ExpireValue = 0;   // amount of ExpireUnit; 0 for none
    std::string ExpireUnit;    // "hours", "days" or "months", as sent
    std::string Name;          // metadata of a remote item from here on
    int64_t Size = 0;
    Time ModTime;              // zero when not given
    std::string Mime;
    bool IsDir = false;
    std::optional<bool> AllowDownload;  // absent means yes
    bool HasMeta = false;      // the request carries any of the metadata above
};

struct OpenRequestResult {
    std::optional<OpenRequest> request;
    std::string error;  // set when request is empty
};

// Reads a POST to /open: a JSON object when the content type begins with "application/json"
// (exactly so), else the form; then normalizeOpenRequest. `now` is the moment any expiry is
// counted from.
OpenRequestResult parseOpenRequest(const Request& req, const Time& now = timeNow());
// Checks the record and fills in defaults. Refuses an expiry that cannot be represented when
// counted from `now`, so that no share silently loses its expiry.
OpenRequestResult normalizeOpenRequest(OpenRequest req, const Time& now);
// The metadata of the URL's query (name, size, mime, mod_time, is_dir); nothing else is set.
OpenRequest readMetaQuery(const Request& req);
bool requestAllowsDownload(const OpenRequest& req);

// The expiry unit as compared: blanks removed, lower case, "hours" when empty.
std::string normalizedExpireUnit(std::string_view unit);
// Any of name, mime, size, modification time or is_dir is set.
bool hasMetadata(const OpenRequest& req);
