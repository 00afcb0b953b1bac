// The guarded wait that gives slow FX time to follow newly written values.

#include "reaper/ReaperHostAdapter.h"

#include <chrono>
#include <cmath>

namespace tonvik {

namespace {

constexpr double kLongestSettlingWait = 3.0;
constexpr std::chrono::milliseconds kSettlingSleep{10};

} // namespace

// Returns true only if the generation and project are the same at the end as at the start. A
// negative, non-finite or over-long request is refused rather than clamped, and zero returns
// without sleeping.
bool ReaperHostAdapter::waitForRenderSettling(double seconds) {
    const OperationDepthScope depth(*this);
    const std::uint64_t startGeneration = generation;
    const std::uint64_t project = currentProjectIdentity();
    const auto unchanged = [&] {
        return generation == startGeneration && currentProjectIdentity() == project;
    };
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kLongestSettlingWait) {
        return false;
    }
    if (seconds == 0.0) {
        return unchanged();
    }
    if (renderProgress) {
        renderProgress("Waiting for FX to settle (3 seconds) ... Please wait.");
    }
    const ReaperClock::TimePoint start = clock_->now();
    const auto wait =
        std::chrono::duration_cast<ReaperClock::Duration>(std::chrono::duration<double>(seconds));
    // Sleeping in short steps lets a change be noticed between them. The last step may overrun:
    // 0.025 seconds takes three sleeps of 10 ms, about 30 ms.
    while (clock_->now() - start < wait) {
        if (!unchanged()) {
            return false;
        }
        clock_->sleepFor(kSettlingSleep);
    }
    return unchanged();
}

} // namespace tonvik
