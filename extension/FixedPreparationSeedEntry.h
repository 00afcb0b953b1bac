#pragma once

// The extension's one way in for a host program other than REAPER (the scene runner, the
// extension's own tests): a fixed seed that every candidate preparation of the panel this load
// opens takes instead of a fresh one, so that the same scene gives the same run. REAPER never
// calls it, and without it the panel draws a fresh seed for each preparation. The seed holds
// from the call until the unload; the program calls it before the panel opens, and once the
// panel is open it is refused (the panel keeps the seed it was opened with). Answers 1 when
// taken, 0 when refused.
//
// The program finds the function by `kFixedPreparationSeedEntryName` (dlsym) and calls it as a
// `FixedPreparationSeedEntry`; the library defines it against this same declaration, so a change
// of its signature on either side fails a build.

#include <cstdint>

extern "C" int TonvikFixPreparationSeed(std::uint64_t seed);

namespace tonvik {

inline constexpr const char* kFixedPreparationSeedEntryName = "TonvikFixPreparationSeed";
using FixedPreparationSeedEntry = decltype(&TonvikFixPreparationSeed);

} // namespace tonvik
