#pragma once

#include "reaper/ReaperClock.h"

#include <functional>

namespace tonvik::test {

// Time passes only in sleeps; an action may run once a given time has passed.
class ManualReaperClock final : public ReaperClock {
  public:
    TimePoint now() override { return now_; }
    void sleepFor(Duration duration) override {
        now_ += duration;
        ++sleeps;
        if (onSleep) {
            onSleep(now_ - TimePoint{});
        }
    }

    int sleeps = 0;
    std::function<void(Duration)> onSleep;

  private:
    TimePoint now_{};
};

} // namespace tonvik::test
