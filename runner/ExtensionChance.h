#pragma once

// The chance the loaded extension draws on for a fresh preparation: the steady clock it reads
// and the random device it reads after it. This program gives the extension both (its own
// definitions come before the C++ library's and the C library's), the clock as it is, the
// device's draws so that each preparation's seed follows from the scene's seed: the same scene
// gives the same candidates, while the extension does what it does in REAPER.

#include <cstdint>
#include <vector>

namespace tonvik::host {

// From now on the extension's preparations take seeds made from this one, in turn.
void followSceneSeed(std::uint64_t seed);

// The seeds the extension took so far, in order.
std::vector<std::uint64_t> preparationSeedsGiven();

} // namespace tonvik::host
