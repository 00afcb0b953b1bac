/*
 * Holds at most one acknowledged control with its start time; expiry happens only in tick, so
 * without ticks the control stays set however much time passes.
 */
#include "mac/logic/DecisionAcknowledgement.h"

namespace tonvik::mac {

void DecisionAcknowledgement::start(ListenDecisionControl control, Clock::time_point now) {
    control_ = control;
    started_ = now;
}

bool DecisionAcknowledgement::tick(Clock::time_point now) {
    if (control_ && elapsedSeconds(now) >= kDecisionAcknowledgementSeconds) {
        control_.reset();
    }
    return control_.has_value();
}

double DecisionAcknowledgement::elapsedSeconds(Clock::time_point now) const {
    // started_ is not cleared when an acknowledgement ends, so it has meaning only while a control
    // is set.
    if (!control_) {
        return 0.0;
    }
    return std::chrono::duration<double>(now - started_).count();
}

} // namespace tonvik::mac
