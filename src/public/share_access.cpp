/*
 * Decides whether a share with an optional expiry time has passed it.
 */
#include "public/share_access.h"

bool shareExpired(const Share& share, const Time& now) {
    return share.ExpiresAt && now.after(*share.ExpiresAt);
}
