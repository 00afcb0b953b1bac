#pragma once

#include "candidates/CandidatePreparationTargetBinding.h"
#include "candidates/CandidateRecord.h"
#include "candidates/LiveCandidateApplySession.h"
#include "candidates/PreviewResolution.h"
#include "candidates/WinnerValueApplyResult.h"
#include "model/CandidateAppliedGain.h"
#include "model/LiveCandidateValue.h"
#include "model/NormGainStage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tonvik {

class HostAdapter;

// What the run engine hands in to enter or reinstate a preview; it refers to the committed run.
struct CandidatePreviewEnvironment {
    const std::vector<CandidatePreparationTargetBinding>& bindings;
    CandidateAppliedGainMode auditionLevelMode = CandidateAppliedGainMode::off;
    std::optional<NormGainStageIdentity> preparedNormGainStage;
    const CandidateRecord& candidate; // the record the preview stands for
};

enum class CandidatePreviewStatus : std::int32_t {
    done = 0,
    refused = 1,          // refused or failed with nothing left to recover
    recoveryRequired = 2, // interrupted or incomplete
};

struct CandidatePreviewResult {
    CandidatePreviewStatus status = CandidatePreviewStatus::done;
    std::string message;

    bool operator==(const CandidatePreviewResult&) const = default;
};

// What a prepared commit hands to the winner apply: the live values to keep (only when done)
// and the generation they were read in.
struct CandidatePreviewCommit {
    CandidatePreviewStatus status = CandidatePreviewStatus::done;
    std::string message;
    std::vector<LiveCandidateValue> values;
    std::uint64_t generation = 0;
};

// A Candidate Preview: one prepared candidate's values (or Before's) live in the project, so the
// user hears it in context and may adjust targets by hand, then restores the project or keeps
// the previewed values as the result. The preview can be parked while candidates are prepared
// and restored for the blind audition, and it never writes into a project it did not start in.
class CandidatePreviewSession {
  public:
    struct SuspendedPreview {
        PreviewResolution resolution;
        std::vector<LiveCandidateValue> values; // the live values at suspension, edits included
    };

    // The run engine's hand-back of the audition output before values are written.
    using OutputHandBack = std::function<CandidatePreviewResult()>;
    // Whether suspension may go ahead.
    using SuspendApproval = std::function<bool()>;

    explicit CandidatePreviewSession(HostAdapter& adapter)
        : adapter_(adapter), liveApply_(adapter) {}
    CandidatePreviewSession(const CandidatePreviewSession&) = delete;
    CandidatePreviewSession& operator=(const CandidatePreviewSession&) = delete;

    CandidatePreviewResult enter(PreviewResolution resolution,
                                 const CandidatePreviewEnvironment& environment,
                                 const OutputHandBack& handBack);
    // As enter; preset values, when given, replace the resolution's values (a reinstated
    // preview brings back what was live, manual edits included).
    CandidatePreviewResult
    enterValues(PreviewResolution resolution, const CandidatePreviewEnvironment& environment,
                const OutputHandBack& handBack,
                const std::optional<std::vector<LiveCandidateValue>>& presetValues);

    // The gain the stage must hold for the candidate: a stage with an empty track key when no
    // stage is needed, none with the refusal in message.
    std::optional<PreviewNormGain> candidateGain(const CandidateRecord& record,
                                                 const CandidatePreviewEnvironment& environment,
                                                 std::string& message) const;

    // Takes held targets the user changed by hand into the preview.
    CandidatePreviewResult trackManualEdits();
    CandidatePreviewResult restoreTargets(const std::vector<std::string>& targetIds);
    CandidatePreviewResult releaseTarget(const std::string& targetId);
    // The previewed targets' live values; none when one cannot be read or the context moved.
    std::optional<std::vector<LiveCandidateValue>> currentValues() const;
    // The previewed targets that keeping the preview writes with their automation replaced,
    // without reading any value: a snapshot asks on every tick. None when the context moved or
    // a previewed target has no binding.
    std::optional<std::vector<TargetIdentity>> automationReplacingTargets() const;

    CandidatePreviewResult suspend(const SuspendApproval& approval);
    CandidatePreviewResult reinstate(const CandidatePreviewEnvironment& environment,
                                     const OutputHandBack& handBack);
    bool restore();
    // The live apply session's context check; it marks a live preview context-lost on failure.
    bool checkContext(std::uint64_t generation) { return liveApply_.checkContext(generation); }
    bool restoreForAudition();
    bool preparationSucceeded(bool succeeded);
    bool clearRestored();

    CandidatePreviewCommit prepareCommit(bool replaceAutomationConfirmed);
    CandidatePreviewResult finalizeCommit(const CandidatePreviewCommit& commit,
                                          const WinnerValueApplyResult& applied);

    const LiveCandidateApplySession& liveApply() const { return liveApply_; }
    // The targets whose values a restore let go because they are gone, since the last call.
    std::vector<TargetIdentity> takeGoneTargets() { return liveApply_.takeGoneTargets(); }
    const std::optional<PreviewResolution>& activeResolution() const { return activeResolution_; }
    const std::optional<SuspendedPreview>& suspended() const { return suspended_; }
    bool restoredForAudition() const { return restoredForAudition_; }

  private:
    const CandidatePreparationTargetBinding* findBinding(const std::string& targetId) const;
    // Resolves a host value (none stays none) for comparison; false when the context moved.
    bool resolveChecked(const TargetIdentity& target, const std::optional<double>& value,
                        std::optional<ResolvedTargetValue>& resolved, std::uint64_t generation);
    void rollBackTargetRestores(const std::vector<std::pair<TargetIdentity, double>>& undo,
                                std::uint64_t generation);

    HostAdapter& adapter_;
    LiveCandidateApplySession liveApply_;
    std::optional<PreviewResolution> activeResolution_;
    std::vector<CandidatePreparationTargetBinding> bindings_;
    // Each binding's position by its target's stable id (the first binding of an id), built
    // with bindings_: a snapshot of a live preview looks up every previewed target.
    std::unordered_map<std::string, std::size_t> bindingByStableId_;
    std::optional<SuspendedPreview> suspended_;
    bool restoredForAudition_ = false;
};

} // namespace tonvik
