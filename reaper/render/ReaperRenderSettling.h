#pragma once

// How far a test render lies from a reference render, sample by sample, and whether renders
// made around a wait show that FX need that wait to sound like their new values.

#include "reaper/ReaperExtensionApi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

struct RenderDifference {
    double referenceEnergy = 0.0; // sum of squared reference samples
    double errorEnergy = 0.0;     // sum of squared differences, test minus reference
    // The largest error to reference energy of any block with a mean reference power of at
    // least 1e-6.
    double worstBlockRatio = 0.0;
    std::uint64_t sampleCount = 0;
    bool valid = true;

    // Adds n samples of each; a block with a sample that is not finite is not added, and
    // makes the difference invalid.
    void add(const double* test, const double* reference, std::size_t n);
    // Infinite unless valid with samples and reference energy.
    double errorRatio() const;
    // Valid, with samples, and a mean reference power of at least 1e-6.
    bool audible() const;
};

// d0 the immediate render against the repeatable reference, d1 and d2 renders made after a
// wait against it: true when the immediate render differs clearly and the waited ones agree.
bool renderSettlingClearlyImproves(const RenderDifference& d0, const RenderDifference& d1,
                                   const RenderDifference& d2);

class HostAdapter;

// Files 1, 2 and 3, each against file 4, sample by sample in blocks of 4096 frames. None when
// a file cannot be read whole, the files differ in rate, channels or length, or the project
// or the adapter's generation changes meanwhile.
std::optional<std::array<RenderDifference, 3>>
compareSettlingRenderFiles(const reaper_plugin_info_t& api, HostAdapter& adapter,
                           const std::string& first, const std::string& second,
                           const std::string& third, const std::string& reference);

} // namespace tonvik
