#pragma once

// The strip's acknowledgement of an accepted Switch or Vote: the control pulses for 0.143 s
// from the moment it was accepted. Times are steady-clock values handed in by the caller.

#include "rows/ListenDecisionLayout.h"

#include <chrono>
#include <optional>

namespace tonvik::mac {

inline constexpr double kDecisionAcknowledgementSeconds = 0.143;

class DecisionAcknowledgement {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts (or restarts, at full strength) the acknowledgement of that control.
    void start(ListenDecisionControl control, Clock::time_point now);
    // Ends the acknowledgement once its time is up; answers whether it still runs.
    bool tick(Clock::time_point now);
    void cancel() { control_.reset(); }

    std::optional<ListenDecisionControl> control() const { return control_; }
    // Seconds since the start while a control is acknowledged, else 0.
    double elapsedSeconds(Clock::time_point now) const;

  private:
    std::optional<ListenDecisionControl> control_;
    Clock::time_point started_{};
};

} // namespace tonvik::mac
