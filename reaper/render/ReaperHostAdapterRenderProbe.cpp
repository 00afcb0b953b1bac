// The render probe's calls: one render of Before and a list of candidates, and the batch every
// candidate preparation takes, which renders its candidates one at a time reusing Before.

#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/render/ReaperRenderProbeRun.h"

namespace tonvik {

// The other overloads all end here. The offset and total give the list's place in a larger batch:
// the batch below passes one candidate with its index and the full count.
bool ReaperHostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                              RenderBaselineMode mode,
                                              const CandidateAppliedGainRequest& levelTarget,
                                              const ResolvedListenWindow& window,
                                              std::size_t offset, std::size_t total,
                                              RenderSettlingState* settling) {
    return RenderProbeRun(*this, candidates, mode, levelTarget, window, offset, total, settling)
        .run();
}

bool ReaperHostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                              const ResolvedListenWindow& window) {
    return renderProbeCandidates(candidates, RenderBaselineMode::renderFresh, window);
}

bool ReaperHostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                              RenderBaselineMode mode,
                                              const ResolvedListenWindow& window) {
    return renderProbeCandidates(candidates, mode, CandidateAppliedGainRequest{}, window);
}

// A standalone call is its own batch, starting at offset 0, and its settling state ends with it.
// renderPreparedCandidateBatch instead shares one state across its candidates.
bool ReaperHostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                              RenderBaselineMode mode,
                                              const CandidateAppliedGainRequest& levelTarget,
                                              const ResolvedListenWindow& window) {
    RenderSettlingState settling;
    return renderProbeCandidates(candidates, mode, levelTarget, window, 0, candidates.size(),
                                 &settling);
}

namespace {

// Both audition tracks left without items; a track that does not exist counts as cleared.
bool clearAuditionTracksAfterBatch(ReaperHostAdapter& adapter, const RenderOperation& operation) {
    for (const AuditionTrack role : {AuditionTrack::A, AuditionTrack::B}) {
        const AuditionTrackLookup found = findAuditionTrack(adapter.api(), role, &adapter);
        // A failed lookup is an error, while a successful one with a null track has nothing to
        // clear. The operation is checked again after clearing, as the context may have changed
        // meanwhile.
        if (!operation.holds() || !found.succeeded ||
            (found.track != nullptr && !clearTrackItems(adapter.api(), found.track, &adapter)) ||
            !operation.holds()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Renders the candidates in order and files each success under the handle at the same index. A
// candidate that fails gets a failed outcome and the batch goes on; accepted turns false when the
// batch is refused, loses its context, is told not to continue or cannot clear the tracks.
CandidateRenderBatchResult ReaperHostAdapter::renderPreparedCandidateBatch(
    const std::vector<std::uint64_t>& handles, const LiveCandidateValueLists& candidates,
    RenderBaselineMode mode, const CandidateAppliedGainRequest& levelTarget,
    const ResolvedListenWindow& window) {
    renderContinuation_ = true;
    dropWorkOfClosedProjects();
    CandidateRenderBatchResult result{.accepted = true, .rendered = false, .outcomes = {}};
    RenderSettlingState settling;
    const RenderOperation operation = RenderOperation::of(*this);
    // Outcomes gathered before the refusal stay in the returned result.
    const auto refuse = [&](bool continuation) {
        renderContinuation_ = continuation;
        result.accepted = false;
        return result;
    };
    if (pendingNormGainBypass_ || pendingRenderSettings_) {
        return refuse(false);
    }
    // Pending candidate restores refuse the batch and switch continuation off. Bad arguments
    // alone, such as three handles for two candidates, refuse it but leave continuation on.
    if (!pendingCandidateRestores_.empty() || handles.empty() ||
        handles.size() != candidates.size()) {
        return refuse(pendingCandidateRestores_.empty());
    }
    const std::size_t total = candidates.size();
    for (std::size_t i = 0; i < total; ++i) {
        // Before is reused only after a candidate has succeeded. If the first fails under
        // renderFresh, the second is rendered with renderFresh too; once one succeeds, the rest
        // use reuseRetained.
        const RenderBaselineMode candidateMode =
            result.rendered ? RenderBaselineMode::reuseRetained : mode;
        if (renderProgress) {
            renderProgress("Preparing candidate " + std::to_string(i + 1) + "/" +
                           std::to_string(total) + " ... Please wait.");
        }
        const auto renderOne = [&] {
            return renderProbeCandidates({candidates[i]}, candidateMode, levelTarget, window, i,
                                         total, &settling);
        };
        if (!operation.holds()) {
            return refuse(false);
        }
        bool ok = renderOne();
        if (!operation.holds()) {
            return refuse(false);
        }
        // One retry per candidate, with the same baseline mode. It is skipped when continuation
        // was switched off or settling was aborted, since the batch ends below in both cases.
        if (!ok && renderContinuation_ && !settling.aborted) {
            ok = renderOne();
            if (!operation.holds()) {
                return refuse(false);
            }
        }
        result.accepted = renderContinuation_;
        // The current candidate gets no outcome when the loop ends here, so outcomes can be
        // shorter than handles: an abort at the second of three leaves one. An abort alone does
        // not make accepted false.
        if (!result.accepted || settling.aborted) {
            break;
        }
        // One candidate was passed in, so exactly one render and one gain must be retained; with
        // other counts, front() could not be matched to this handle, and the candidate is recorded
        // as failed.
        if (ok && retainedMedia_.candidateRenders.size() == 1 && retainedMedia_.gains.size() == 1) {
            result.rendered = true;
            retainedMedia_.auditions[handles[i]] = {retainedMedia_.candidateRenders.front(),
                                                    retainedMedia_.gains.front()};
            result.outcomes.push_back({handles[i], kCandidateRenderSucceeded,
                                       retainedMedia_.gains.front(), omittedTargetIds_});
        } else {
            result.outcomes.push_back({handles[i], kCandidateRenderFailed, std::nullopt, {}});
        }
    }
    if (!operation.holds()) {
        return refuse(false);
    }
    // The tracks are cleared only if the batch is still accepted. A failed clearing turns accepted
    // and the continuation flag false, though the recorded outcomes remain.
    result.accepted = result.accepted && clearAuditionTracksAfterBatch(*this, operation);
    renderContinuation_ = result.accepted;
    return result;
}

} // namespace tonvik
