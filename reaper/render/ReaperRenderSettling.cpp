/*
 * Sums the squared error between a test and a reference render block by block, and judges from
 * three such sums whether waiting made the render settle. Blocks go in through add, and errorRatio
 * and audible then read the totals. The final verdict needs all three differences to be audible
 * and of equal sample count before it compares their ratios.
 */
#include "reaper/render/ReaperRenderSettling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

constexpr double kAudiblePower = 1e-6;
// These ratios are of energies, not amplitudes: 1e-4 is an error of about 1 percent in amplitude,
// 1e-6 of about 0.1 percent.
constexpr double kAgreeingRatio = 1e-6;
constexpr double kAgreeingBlockRatio = 1e-5;
constexpr double kDifferingRatio = 1e-4;
constexpr double kImprovementFactor = 100.0;
constexpr double kRatioFloor = 1e-12;

} // namespace

void RenderDifference::add(const double* test, const double* reference, std::size_t n) {
    double blockReference = 0.0;
    double blockError = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(test[i]) || !std::isfinite(reference[i])) {
            valid = false;
            return;
        }
        const double difference = test[i] - reference[i];
        blockReference += reference[i] * reference[i];
        blockError += difference * difference;
    }
    referenceEnergy += blockReference;
    errorEnergy += blockError;
    sampleCount += n;
    // Finite samples can still overflow once squared and summed. A later good block cannot make
    // the difference valid again.
    valid = valid && std::isfinite(referenceEnergy) && std::isfinite(errorEnergy);
    // In a nearly silent block a tiny error would give a huge ratio, and a zero reference would be
    // divided by.
    if (n > 0 && blockReference / static_cast<double>(n) >= kAudiblePower) {
        worstBlockRatio = std::max(worstBlockRatio, blockError / blockReference);
    }
}

double RenderDifference::errorRatio() const {
    // A silent reference gives infinity even when the test is silent too, so silence never passes
    // for agreement.
    if (!valid || sampleCount == 0 || !(referenceEnergy > 0.0)) {
        return std::numeric_limits<double>::infinity();
    }
    return errorEnergy / referenceEnergy;
}

bool RenderDifference::audible() const {
    return valid && sampleCount > 0 &&
           referenceEnergy / static_cast<double>(sampleCount) >= kAudiblePower;
}

bool renderSettlingClearlyImproves(const RenderDifference& d0, const RenderDifference& d1,
                                   const RenderDifference& d2) {
    if (!d0.audible() || !d1.audible() || !d2.audible() || d0.sampleCount != d1.sampleCount ||
        d0.sampleCount != d2.sampleCount) {
        return false;
    }
    const double ratio0 = d0.errorRatio();
    const double ratio1 = d1.errorRatio();
    const double ratio2 = d2.errorRatio();
    // Ratios of 5e-4, 4e-7 and 9e-7 pass: the last test asks for at least 100 * 9e-7 = 9e-5. An
    // immediate ratio of 5e-5 fails, being below 1e-4.
    return ratio1 <= kAgreeingRatio && ratio2 <= kAgreeingRatio &&
           d1.worstBlockRatio <= kAgreeingBlockRatio && d2.worstBlockRatio <= kAgreeingBlockRatio &&
           ratio0 >= kDifferingRatio &&
           ratio0 >= kImprovementFactor * std::max({ratio1, ratio2, kRatioFloor});
}

} // namespace tonvik
