#pragma once

#include <cstdint>

namespace tonvik {

// How strongly the votes at one pill speak for it:
// (chosen - dropped) / (chosen + notChosen + dropped + 4), strictly between -1 and 1. The search
// adaptation weighs pills by it and the pill suggestions rank them by it.
double discretePillOutcomeSupport(std::int32_t chosen, std::int32_t notChosen,
                                  std::int32_t dropped);

} // namespace tonvik
