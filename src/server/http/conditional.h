#pragma once

#include <cstdint>

#include "server/http/request.h"

enum class Precondition {
    Proceed,
    NotModified,  // 304
    Failed,       // 412
};

// Evaluates If-Match, If-Unmodified-Since, If-None-Match and If-Modified-Since, in the order
// HTTP prescribes, for a resource known only by its modification time (Unix seconds; 0 means
// unknown, and date conditions are then skipped). We send no entity tags, so no tag ever
// matches and only "*" counts in If-Match and If-None-Match. Unparsable dates are ignored.
Precondition checkPreconditions(const Request& req, int64_t mtimeUnix);

// Whether a Range header may be honoured given If-Range: true without one (or for methods other
// than GET and HEAD); with one, only a date equal to the modification time keeps the ranges.
bool rangeAllowedByIfRange(const Request& req, int64_t mtimeUnix);
