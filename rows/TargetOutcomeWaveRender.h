#pragma once

#include "rows/TargetOutcomeWave.h"

namespace tonvik {

// Paints the bumps of the wave's sites and the tie marks into its pixels (sized to its frame
// here) and sets `hasMarks`; the frame, background, row kind, sites and obstacles must be set.
void renderTargetOutcomeWave(TargetOutcomeWave& wave);

} // namespace tonvik
