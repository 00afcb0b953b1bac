/*
 * Backs ReaperClock with the monotonic system clock, so wall-clock adjustments cannot distort
 * measured waits.
 */
#include "reaper/ReaperClock.h"

#include <thread>

namespace tonvik {

namespace {

class SteadyReaperClock final : public ReaperClock {
  public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    // Blocks the calling thread and may overshoot, so deadlines need a fresh now().
    void sleepFor(Duration duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

std::unique_ptr<ReaperClock> makeSteadyReaperClock() {
    return std::make_unique<SteadyReaperClock>();
}

} // namespace tonvik
