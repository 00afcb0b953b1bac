#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/HostAdapter.h"
#include "model/TargetKind.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tonvik {

struct TargetProbeReport;

enum class TargetCaptureStatus : std::int32_t {
    nothing = 0,
    added = 1,              // a new target at the top of the list
    refreshed = 2,          // an existing row was refreshed
    shownAgain = 3,         // a hidden row was refreshed and shown again
    participatesAgain = 4,  // a row that did not take part was refreshed and takes part again
    rangeReinitialized = 5, // a row's range, or the pending provisional ranges, came from the host
    removed = 6,            // rows whose controls are gone were removed and the list was stored
    refused = 7,            // the reason is in lastRefusal()
};

// A control a range probe wrote and could not put back: its own value, for the caller to
// give back or to hold.
struct UnrestoredProbe {
    TargetIdentity identity;
    double hostValueBefore = 0.0;

    bool operator==(const UnrestoredProbe&) const = default;
};

struct TargetCaptureResult {
    TargetCaptureStatus status = TargetCaptureStatus::nothing;
    std::optional<std::string> stableId;

    bool operator==(const TargetCaptureResult&) const = default;
};

// Turns the user's touching of controls into adjust targets while the panel is in Adjust
// mode and capture is on. Its own writes to the host are followed by a re-basing of the
// watch, so the program never captures itself.
class TargetCaptureSession {
  public:
    explicit TargetCaptureSession(HostAdapter& adapter);

    void enterAdjust();
    void leaveAdjust();
    bool isAdjustActive() const { return adjustActive_; }
    bool isCaptureEnabled() const { return captureEnabled_; }
    const std::string& lastRefusal() const { return refusal_; }
    // The control the last refused tick's range probe left moved, once.
    std::optional<UnrestoredProbe> takeUnrestoredProbe() { return std::exchange(unrestored_, {}); }

    void setCaptureEnabled(bool enabled);
    // The panel window became key again: touching the panel itself is never a capture.
    void panelFocusReturned();
    // Called right before the panel's own commands that write target values.
    void ignoreNextProgrammaticTargetChanges();
    void discardCurrentProgrammaticTargetChanges(bool resetTouched,
                                                 const std::optional<std::string>& lastSeenId);

    TargetCaptureResult tick(AdjustTargetList& list, AutomationTargetPolicy policy);
    TargetCaptureResult addCapturedTarget(AdjustTargetList& list, CapturedTarget target,
                                          AutomationTargetPolicy policy);

  private:
    void resetCaptureState();
    std::optional<TargetCaptureResult> removeUnresolvedRows(AdjustTargetList& list);
    std::optional<TargetCaptureResult> fixPendingRanges(AdjustTargetList& list);
    TargetCaptureResult captureTouchedFxParameter(AdjustTargetList& list,
                                                  AutomationTargetPolicy policy,
                                                  const HostAdapter::ControlOperation& operation);
    TargetCaptureResult followProbedRange(AdjustTargetList& list, std::size_t rowIndex,
                                          const ResolvedTargetValue& live,
                                          const HostAdapter::ControlOperation& operation);
    // addCapturedTarget within a guard that may have begun before it.
    TargetCaptureResult capture(AdjustTargetList& list, CapturedTarget target,
                                AutomationTargetPolicy policy,
                                const HostAdapter::ControlOperation& operation);
    TargetCaptureResult refuse(std::string message, std::optional<std::string> stableId);
    TargetCaptureResult refuseUnrestored(const TargetIdentity& identity,
                                         const TargetProbeReport& probe, std::string stableId);

    HostAdapter& adapter_;
    bool adjustActive_ = false;
    bool captureEnabled_ = false;
    bool mixerWatchActive_ = false;
    bool ignoreNextProgrammaticChanges_ = false;
    std::optional<std::string> suppressedTouchedId_;
    std::optional<std::string> lastSeenTouchedId_;
    // A touch whose capture failed once: one failed REAPER call reads as a control that cannot
    // be captured, so it is given up only when the next tick fails on it too.
    std::optional<std::string> failedTouchedId_;
    std::unordered_set<std::string> pendingRangeIds_;
    bool pendingRangesArmed_ = false;
    // The touched control whose range this touch has already probed: later ticks of the same
    // touch follow it without probing again (it may be dragged, or move by itself under
    // modulation). After a probe that could not put the control back, it is left alone.
    struct ProbedTouch {
        std::string id;
        bool restoreFailed = false;
    };
    std::optional<ProbedTouch> probedTouch_;
    // The rows the last resolution found all in place, and the host's key it was made under:
    // while both stand, a tick resolves nothing.
    struct ResolvedRows {
        std::string key;
        std::vector<TargetIdentity> identities;
    };
    std::optional<ResolvedRows> resolvedRows_;
    std::string refusal_;
    std::optional<UnrestoredProbe> unrestored_;
};

} // namespace tonvik
