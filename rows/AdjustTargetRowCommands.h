#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetIdentity.h"
#include "model/TargetSearchSetup.h"
#include "rows/TargetRowSnapshot.h"
#include "rows/TargetSetupDestination.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;

// The undo label of a continuous handle drag; any role other than Minimum, Maximum and Center
// gets the Target label.
std::string gestureUndoLabel(ContinuousTargetGesture role);

// Whether the target is the row of this id: by its row id, or by its identity's own stable id.
bool matchesStableId(const CapturedTarget& target, const std::string& rowId);

// Brings the active discrete setup's current value in line with the host before a pill edit.
// Refused when the target has no active discrete setup or the host cannot read and resolve its
// value; the target is then unchanged.
SearchSetupEditResult reconcileDiscreteReadback(CapturedTarget& target, HostAdapter& host);

// Every edit of an Adjust target row: a validated change of the panel's list that is saved to
// the project as one undo step, and changes the list in memory only once the save succeeded.
// Edits that move the live value write it, read it back, keep what the host really took, and
// put the prior value back (verified) when anything fails. It also holds the one drag gesture
// that may be in progress, whose undo block stays open from its begin to its end.
//
// Every operation answers true for success. A refusal puts its message into lastError() and
// empties lastStatus(); a success empties both.
class AdjustTargetRowCommands {
  public:
    AdjustTargetRowCommands(AdjustTargetList& targets, HostAdapter& host);
    // A gesture still running is cancelled: its start is restored once and its undo block is
    // always closed as not applied.
    ~AdjustTargetRowCommands();
    AdjustTargetRowCommands(const AdjustTargetRowCommands&) = delete;
    AdjustTargetRowCommands& operator=(const AdjustTargetRowCommands&) = delete;

    // --- One-shot commands; all but replacePillSetup refuse while a gesture runs ---
    bool replacePillSetup(const std::string& rowId, TargetSearchSetup setup, bool undo);
    bool setTargetParticipation(const std::string& rowId, bool participates);
    bool setTargetHidden(const std::string& rowId, bool hidden);
    // Unhiding also switches participation on. Nothing is saved when any id is unknown.
    bool setTargetsHidden(const std::vector<std::string>& rowIds, bool hidden,
                          const std::string& undoLabel);
    // The new row goes first, keyed by its identity's stable id.
    bool addTarget(CapturedTarget target);
    bool applyTargetSetupChange(const std::string& rowId,
                                const TargetSetupDestination& destination);
    bool selectDiscretePill(const std::string& rowId, const std::string& pillId);
    // Without automation the pill takes the value the host produces for the request, and the
    // live value is put back where it was; with automation nothing live is written.
    bool addDiscretePill(const std::string& rowId, double hostValue, std::optional<double> weight);
    bool moveDiscreteCurrentPill(const std::string& rowId, double hostValue);
    bool setDiscretePillWeight(const std::string& rowId, const std::string& pillId, double weight);
    // The replacement id is accepted for the panel's sake; the current pill is kept at weight 0
    // rather than replaced.
    bool removeDiscretePill(const std::string& rowId, const std::string& pillId,
                            const std::optional<std::string>& replacementPillId);

    // --- Drag gestures: begin, updates, then complete or cancel ---
    // Coordinates are clamped to 0..1 and resolved by the host; the host-value forms take the
    // value directly. A failed update leaves the gesture running with its last good state.
    bool beginContinuousGesture(const std::string& rowId, ContinuousTargetGesture role);
    bool updateContinuousGestureCoordinate(double coordinate);
    bool updateContinuousGesture(double hostValue);
    bool completeContinuousGesture();
    bool cancelContinuousGesture();
    bool beginDiscreteValueGesture(const std::string& rowId, const std::string& pillId);
    bool updateDiscreteValueGestureCoordinate(double coordinate);
    bool updateDiscreteValueGesture(double hostValue);
    bool completeDiscreteValueGesture();
    bool beginDiscreteWeightGesture(const std::string& rowId, const std::string& pillId);
    // The pill's share of the total weight, computed from the weights at the start of the drag.
    bool updateDiscreteWeightGesture(double share);
    bool completeDiscreteWeightGesture();
    // Cancels either discrete kind. A cancel whose restore fails keeps the gesture and its undo
    // block, so that it can be tried again.
    bool cancelDiscreteGesture();
    // The gesture's project was closed: the gesture is dropped without a restore and its undo
    // block closed as not applied.
    void forgetGesture();

    bool continuousGestureActive() const;
    bool discreteGestureActive() const;
    bool discreteValueGestureActive() const;
    // A failed update of the running gesture could not put the live value back where the
    // update found it: the value is where neither the row nor the drag's start says.
    bool gestureLiveValueAdrift() const { return liveValueAdrift; }

    const std::string& lastError() const { return error; }
    const std::string& lastStatus() const { return status; }

  private:
    // One host undo block, open from construction until it is closed exactly once: by close, or
    // as not applied when it is destroyed still open.
    class UndoBlock {
      public:
        UndoBlock(HostAdapter& host, std::string label);
        UndoBlock(UndoBlock&& other) noexcept;
        UndoBlock& operator=(UndoBlock&& other) noexcept;
        ~UndoBlock();
        UndoBlock(const UndoBlock&) = delete;
        UndoBlock& operator=(const UndoBlock&) = delete;

        void close(bool applied);

      private:
        HostAdapter* host_; // null once closed or moved from
        std::string label_;
    };

    struct ActiveGesture {
        enum class Kind : std::int32_t {
            Continuous = 0,
            DiscreteValue = 1,
            DiscreteWeight = 2,
        };

        Kind kind = Kind::Continuous;
        std::string rowId;
        ContinuousTargetGesture role = ContinuousTargetGesture::Minimum; // Minimum when discrete
        std::optional<std::string> pillId;
        TargetSearchSetup startSetup;
        // Only for gestures that move the live value: Center and Target drags, and a pill value
        // drag on a target without automation.
        std::optional<double> startLiveValue;
        std::optional<ResolvedTargetValue> startPillValue;
        UndoBlock undoBlock; // open with the gesture's label until the gesture ends
        bool changed = false;
    };

    bool fail(std::string message);
    bool succeed();
    CapturedTarget* findTarget(const std::string& rowId);
    bool gestureRefuses();
    // The row of an edit in the copy, after the gesture check; null when refused.
    CapturedTarget* rowForEdit(AdjustTargetList& copy, const std::string& rowId);
    bool targetIsExcludedAutomated(const CapturedTarget& target);
    std::optional<std::string> discreteControlsRefusal(const CapturedTarget& target);
    // The same for a discrete pill edit, after the availability checks too.
    CapturedTarget* discreteRowForEdit(AdjustTargetList& copy, const std::string& rowId,
                                       const char* automatedRefusal);

    // A pill edit that moves the live value: its undo label, the refusal when the host cannot
    // take and read back the value, and the edit that places the host's read-back.
    struct PillWrite {
        const char* label;
        const char* failure;
        std::function<SearchSetupEditResult(TargetSearchSetup&, const ResolvedTargetValue&)> edit;
    };
    bool writeLivePill(AdjustTargetList copy, CapturedTarget& row, double prior, double hostValue,
                       const PillWrite& write);
    // The requested pill value as the host resolves it, and the live value before the edit.
    struct PillRequest {
        ResolvedTargetValue resolved;
        double prior = 0.0;
    };
    std::optional<PillRequest> resolvePillRequest(CapturedTarget& row, double hostValue);
    using DiscreteEdit = std::function<SearchSetupEditResult(DiscreteSearchSetup&)>;
    bool commitDiscreteEdit(const std::string& rowId, const char* label, const DiscreteEdit& edit);

    bool commit(AdjustTargetList copy, const std::string& label);
    bool restoreLiveValue(const TargetIdentity& identity, double prior);
    bool commitLiveChange(AdjustTargetList copy, const TargetIdentity& identity, double prior,
                          UndoBlock& block);
    bool abortLiveChange(const TargetIdentity& identity, double prior, UndoBlock& block,
                         std::string message);

    std::optional<ResolvedTargetValue> resolveGestureCoordinate(double coordinate,
                                                                const char* unresolved);
    // The continuous gesture's row while it may move: still continuous, its target available.
    CapturedTarget* continuousGestureRow();
    bool moveContinuousGesture(CapturedTarget& row, const ResolvedTargetValue& resolved);
    CapturedTarget* discreteGestureRow(const std::string& rowId, const std::string& pillId);
    bool moveLiveCenter(CapturedTarget& row, const ResolvedTargetValue& resolved,
                        const TargetSearchCapabilities& capabilities);
    bool formatDraggedBound(CapturedTarget& row);
    bool restoreGestureStart();
    bool cancelGesture();
    void endGesture(bool applied);
    bool abandonCompletion(std::string message);
    bool completeDiscreteGesture(ActiveGesture::Kind kind);

    AdjustTargetList& targets;
    HostAdapter& host;
    std::optional<ActiveGesture> gesture;
    bool liveValueAdrift = false;
    std::string error;
    std::string status;
};

} // namespace tonvik
