/*
 * Decides whether a tick refreshes; a refused tick leaves lastRefresh_ alone, so short waits add
 * up to kInterval.
 */
#include "mac/logic/ProductRefreshThrottle.h"

namespace tonvik::mac {

bool ProductRefreshThrottle::refreshDue(bool tickChanged, Clock::time_point now) {
    if (!tickChanged && now - lastRefresh_ < kInterval)
        return false;
    lastRefresh_ = now;
    return true;
}

} // namespace tonvik::mac
