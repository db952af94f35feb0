/*
 * Turns an open request's expiry fields into a moment counted from `now`, checking for overflow
 * before every multiplication.
 */
#include "shares/expiration.h"

#include <climits>
#include <cstdint>

namespace {

constexpr int64_t kSecondsPerHour = 3600;

std::optional<Time> addHours(const Time& now, int64_t hours) {
    // Guards hours * 3600 against int64 overflow before the product is handed to addSeconds.
    if (hours > INT64_MAX / kSecondsPerHour) return std::nullopt;
    return addSeconds(now, hours * kSecondsPerHour);
}

}  // namespace

std::optional<Time> calculateExpiration(const OpenRequest& req, const Time& now) {
    // A positive ExpireValue wins, and ExpireHours is used only otherwise. Any unit other than
    // months or days counts as hours. For example, 2 with unit " Days " becomes 48 hours.
    if (req.ExpireValue >= 1) {
        const std::string unit = normalizedExpireUnit(req.ExpireUnit);
        if (unit == "months") {
            if (req.ExpireValue > INT_MAX) return std::nullopt;
            return addMonthsLocal(now, static_cast<int>(req.ExpireValue));
        }
        if (unit == "days") {
            if (req.ExpireValue > INT64_MAX / 24) return std::nullopt;
            return addHours(now, req.ExpireValue * 24);
        }
        return addHours(now, req.ExpireValue);
    }
    if (req.ExpireHours >= 1) return addHours(now, req.ExpireHours);
    return std::nullopt;
}
