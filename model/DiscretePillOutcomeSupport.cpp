#include "model/DiscretePillOutcomeSupport.h"

namespace tonvik {

double discretePillOutcomeSupport(std::int32_t chosen, std::int32_t notChosen,
                                  std::int32_t dropped) {
    // In doubles: counts read from stored histograms may be large enough to overflow a sum.
    const double c = chosen;
    const double n = notChosen;
    const double d = dropped;
    return (c - d) / (c + n + d + 4.0);
}

} // namespace tonvik
