#pragma once

// The panel tick's refresh rule: at once after a tick changed something, and otherwise at least
// four times a second, so texts that change without a tick's notice (the host's own state) show.

#include <chrono>

namespace tonvik::mac {

class ProductRefreshThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::nanoseconds kInterval{250'000'000};

    // Whether this tick refreshes; a refresh restarts the interval from now.
    bool refreshDue(bool tickChanged, Clock::time_point now);
    Clock::time_point lastRefresh() const { return lastRefresh_; }

  private:
    Clock::time_point lastRefresh_{};
};

} // namespace tonvik::mac
