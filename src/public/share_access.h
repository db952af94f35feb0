#pragma once

#include "platform/time_point.h"
#include "store/share.h"

// A share is expired once `now` is past its expiry; a share without one never expires.
bool shareExpired(const Share& share, const Time& now = timeNow());
