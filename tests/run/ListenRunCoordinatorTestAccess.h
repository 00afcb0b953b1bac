#pragma once

// Reads what of the coordinator no snapshot shows: the committed run (which candidate is on
// which side), the audition and preview sessions, the targets, bindings and histograms the
// commands installed. Every reader is const: the tests reach the run's states through its
// commands. The few writers below set states no command reaches; each says why.

#include "run/ListenRunCoordinator.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvik {

class ListenRunCoordinatorTestAccess {
  public:
    explicit ListenRunCoordinatorTestAccess(ListenRunCoordinator& coordinator) : c_(coordinator) {}

    // --- Readers ---
    const CandidatePreparationCommittedState& committed() const { return c_.committed_; }
    const PreparedListenRun& run() const { return c_.committed_.run; }
    const VoteHistogramMap& voteHistogramCache() const { return c_.voteHistogramCache_; }
    bool voteHistogramSaveFailed() const { return c_.voteHistogramSaveFailed_; }
    const std::optional<std::uint64_t>& voteHistogramCacheProject() const {
        return c_.voteHistogramCacheProject_;
    }
    const std::vector<CandidatePreparationTargetBinding>& preparationBindings() const {
        return c_.preparationBindings_;
    }
    const AdjustTargetList& targets() const { return c_.targets_; }
    const ListenProbeSession& probe() const { return c_.probe_; }
    const CandidatePreviewSession& preview() const { return c_.preview_; }
    const WinnerApplyTransaction& winnerApply() const { return c_.winnerApply_; }
    const std::string& runNotice() const { return c_.runNotice_; }
    const std::unordered_set<std::string>& staleHiddenTargetIds() const {
        return c_.staleHiddenTargetIds_;
    }
    bool comparisonDiscardPending() const { return c_.comparisonDiscardPending_; }
    double currentGainScale() const { return c_.currentGainScale_; }
    bool initialFadeRunning() const { return c_.initialFadeRunning_; }

    // What a resume from the Live Preview, or an extension of the open first pass, would refuse.
    std::string previewAuditionResumeRefusal() const { return c_.previewAuditionResumeRefusal(); }
    bool canExtendUnfinishedIteration() const { return c_.canExtendUnfinishedIteration(); }
    bool unfinishedIterationPreviewCurrent(const PreviewResolution& resolution) const {
        return c_.unfinishedIterationPreviewCurrent(resolution);
    }

    // The candidate a decision refers to, and the values Apply Winner would write.
    std::int32_t selectedCandidateIndex() const { return c_.selectedCandidateIndex(); }
    std::optional<std::vector<LiveCandidateValue>> winnerValues() const {
        const std::vector<LiveCandidateValue>* values = c_.winnerValues();
        return values ? std::optional(*values) : std::nullopt;
    }
    VoteHistogramMap runVoteHistograms() const { return c_.runVoteHistograms(); }
    // The value summary the automation prompts show with diagnostics, of any values.
    std::string displayValueSummary(const std::vector<LiveCandidateValue>& values,
                                    bool automationOnly) const {
        return c_.displayValueSummary(values, automationOnly);
    }

    // --- A private entry no command reaches with these arguments ---

    // The preview of any candidate index: the commands take theirs from the run, never one
    // outside its records.
    ListenRunCommandResult enterCandidatePreview(std::int32_t candidateIndex,
                                                 PreviewSourceMode sourceMode,
                                                 PreviewDecisionState decisionState) {
        return c_.enterCandidatePreview(candidateIndex, sourceMode, decisionState);
    }

    // --- Writers: states no command leaves behind ---

    // The snapshot's kept feedback dropped: the next snapshot builds it afresh.
    void forgetKeptFeedback() { c_.feedbackHistograms_.reset(); }

    // Keep Before confirms Before only on its way to ending the run; when the cancel fails it
    // gives the run back unconfirmed, so no command leaves a run that kept Before.
    void confirmBeforeSelection() {
        require(c_.committed_.run.baselineMatchPendingSelection() ==
                        BaselineMatchSelection::before &&
                    c_.committed_.run.confirmBaselineMatchSelection(),
                "Before is not confirmed");
    }
    // Apply Winner confirms the candidate only on its way to writing it: when the write is
    // refused or fails it gives the run back unconfirmed, and once it is written the project has
    // changed under the run. No command leaves a candidate chosen on an unchanged project.
    void confirmCandidateSelection() {
        require(c_.committed_.run.baselineMatchPendingSelection() ==
                        BaselineMatchSelection::candidate &&
                    c_.committed_.run.confirmBaselineMatchSelection(),
                "the candidate is not confirmed");
    }
    // A refinement breaks the tournament only inside the preparation that follows it; a refused
    // or failed preparation gives the tournament back.
    void breakTournamentForRefinement() {
        require(c_.committed_.run.breakTournamentForRefinement(), "the tournament does not break");
    }
    // The committed records without their renders: a preparation commits only rendered
    // records, and no command takes a render from a record of the prepared run.
    void forgetRenders() {
        for (CandidateRecord& record : c_.committed_.records) {
            record.renderHandle.reset();
        }
    }
    // A committed record changed under the run: the fake host's renders confirm every value at
    // the label of its control (a sampled value, a target left out of the render or one removed
    // since is set here), and no command renders a record again or replaces it while a Live
    // Preview of it is live.
    CandidateRecord& renderedRecord(std::int32_t index) {
        return c_.committed_.records.at(static_cast<std::size_t>(index));
    }
    // The committed run prepared again from its own records and its first match voted for B,
    // with no command between: every command builds a snapshot, and with it the feedback, before
    // it changes the history, so no command puts a history as long as the last one in its place
    // without the feedback built between.
    void voteFirstMatchAgainForB() {
        PreparedListenRun& run = c_.committed_.run;
        const CandidatePreparationCommittedState& committed = c_.committed_;
        require(run.prepare(committed.records, committed.plans, committed.seed, false, false),
                "the run does not prepare");
        if (run.currentSide() != 1) {
            run.toggleCurrentCandidate();
        }
        require(run.voteCurrentCandidate(), "the vote is refused");
    }
    // The run changed while a Live Preview of it stays live: every command that decides, or
    // switches the side, puts the preview back first, so none leaves a preview of an earlier
    // decision.
    void changeRunUnderPreview(const std::function<void(PreparedListenRun&)>& change) {
        require(c_.preview_.liveApply().active(), "no Live Preview is live");
        change(c_.committed_.run);
    }
    // The last preparation's outcome as the run status tells it: the fake host's batches
    // render more candidates than asked for, so a failed render is replaced and never leaves
    // the run short.
    void notePreparation(CandidatePreparationStatus outcome, bool renderShortfall) {
        c_.preparationOutcome_ = outcome;
        c_.renderShortfall_ = renderShortfall;
    }
    // A failed save of the vote histograms flagged for another project than the one whose run
    // is on screen: loading a project's histograms clears the flag, so no command leaves it.
    void flagVoteHistogramSaveFailed(std::uint64_t project) {
        c_.voteHistogramSaveFailed_ = true;
        c_.voteHistogramCacheProject_ = project;
    }

  private:
    static void require(bool holds, const char* what) {
        if (!holds) {
            throw std::logic_error(what);
        }
    }

    ListenRunCoordinator& c_;
};

} // namespace tonvik
