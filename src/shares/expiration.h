#pragma once

#include <optional>

#include "platform/time_point.h"
#include "shares/open_request.h"

// When a share made from `req` at `now` expires: none when it never does, and none too when the
// moment would leave the representable years (normalizeOpenRequest refuses such requests).
// Months move the calendar in the process's local zone.
std::optional<Time> calculateExpiration(const OpenRequest& req, const Time& now);
