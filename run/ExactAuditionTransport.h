#pragma once

#include "model/Audition.h"
#include "model/ListenWindow.h"

#include <cmath>
#include <optional>

namespace tonvik {

// Whether a captured transport can be put back exactly: it was read, its position is finite and
// its loop range, when it has one, is a real range.
inline bool exactAuditionTransport(const std::optional<AuditionTransportSnapshot>& transport) {
    return transport && std::isfinite(transport->position) &&
           (!transport->loopRange || validListenTimeRange(*transport->loopRange));
}

} // namespace tonvik
