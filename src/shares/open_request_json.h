#pragma once

#include <string_view>

#include "shares/open_request.h"

// One JSON object from the body into a fresh OpenRequest, keys matched exactly first, then
// without regard to case; unknown keys and anything after the first value are ignored, a null
// leaves its field as it is. Not normalised and HasMeta not set.
OpenRequestResult readOpenRequestJSON(std::string_view body);
