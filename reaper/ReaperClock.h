#pragma once

#include <chrono>
#include <memory>

namespace tonvik {

// The time and the sleeps of the adapter's waits. The adapter runs on the steady clock;
// tests give it a clock of their own, so that a wait of seconds costs no wall time and the
// project can change at a chosen moment of it.
class ReaperClock {
  public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ReaperClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepFor(Duration duration) = 0;
};

std::unique_ptr<ReaperClock> makeSteadyReaperClock();

} // namespace tonvik
