#include "tests/support/FakeHostAdapter.h"

#include "model/TargetIdentity.h"

#include <algorithm>

namespace tonvik::fake {

// --- Media transaction ---

bool FakeHostAdapter::captureCandidateValueRollback(const TargetIdentity& target, double value,
                                                    AutomationTargetPolicy,
                                                    const ResolvedListenWindow&) {
    const Call call = enter("captureCandidateValueRollback");
    return !call.fails() && media.candidateRollbacks.emplace(stableTargetId(target), value).second;
}

void FakeHostAdapter::discardCandidateValueRollback(const TargetIdentity& target) {
    const Call call = enter("discardCandidateValueRollback");
    media.candidateRollbacks.erase(stableTargetId(target));
}

bool FakeHostAdapter::restorePendingProjectEdits() {
    const Call call = enter("restorePendingProjectEdits");
    if (call.fails()) {
        return false;
    }
    for (const auto& [id, prior] : media.candidateRollbacks) {
        const auto found = activeProject().controls.find(id);
        if (found != activeProject().controls.end()) {
            found->second.value = prior;
        }
    }
    media.candidateRollbacks.clear();
    return true;
}

bool FakeHostAdapter::beginCandidateMediaTransaction() {
    const Call call = enter("beginCandidateMediaTransaction");
    if (call.fails()) {
        return false;
    }
    media.transactionOpen = true;
    mediaCheckpoint_ = media.retainedRenders;
    return true;
}

bool FakeHostAdapter::finishCandidateMediaTransaction(bool commit) {
    const Call call = enter("finishCandidateMediaTransaction");
    if (call.fails() || !media.transactionOpen) {
        return false;
    }
    media.transactionOpen = false;
    if (!commit) {
        media.retainedRenders = mediaCheckpoint_;
    }
    ++(commit ? media.commits : media.rollbacks);
    return true;
}

// --- Audition ---

bool FakeHostAdapter::applyAuditionRoutingHandoff(const ResolvedListenWindow&) {
    const Call call = enter("applyAuditionRoutingHandoff");
    if (call.fails()) {
        return false;
    }
    audition.routingHandoffActive = true;
    return true;
}

bool FakeHostAdapter::restoreAuditionRoutingHandoff() {
    const Call call = enter("restoreAuditionRoutingHandoff");
    if (call.fails()) {
        return false;
    }
    audition.routingHandoffActive = false;
    return true;
}

bool FakeHostAdapter::auditionRoutingHandoffActive() {
    const Call call = enter("auditionRoutingHandoffActive");
    return audition.routingHandoffActive;
}

bool FakeHostAdapter::selectAuditionCandidate(ProbeCandidateSide side) {
    const Call call = enter("selectAuditionCandidate");
    if (call.fails()) {
        return false;
    }
    audition.selectedSide = side;
    return true;
}

bool FakeHostAdapter::setAuditionCandidateGainScale(ProbeCandidateSide side, double scale) {
    const Call call = enter("setAuditionCandidateGainScale");
    if (call.fails()) {
        return false;
    }
    audition.gainScales[side] = scale;
    return true;
}

// --- Rendering and retained media ---

bool FakeHostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                            const ResolvedListenWindow&) {
    const Call call = enter("renderProbeCandidates");
    rendering.requests.push_back(candidates);
    return !call.fails() && rendering.succeeds;
}

CandidateRenderBatchResult FakeHostAdapter::renderPreparedCandidateBatch(
    const std::vector<std::uint64_t>& handles, const LiveCandidateValueLists& candidates,
    RenderBaselineMode mode, const CandidateAppliedGainRequest& levelTarget,
    const ResolvedListenWindow& window) {
    const Call call = enter("renderPreparedCandidateBatch");
    if (call.fails()) {
        return {};
    }
    if (rendering.batchScript) {
        rendering.requests.push_back(candidates);
        return rendering.batchScript(handles, candidates, mode);
    }
    return HostAdapter::renderPreparedCandidateBatch(handles, candidates, mode, levelTarget,
                                                     window);
}

void FakeHostAdapter::renderEachHandle() {
    rendering.batchScript = [this](const std::vector<std::uint64_t>& handles,
                                   const LiveCandidateValueLists& candidates,
                                   RenderBaselineMode mode) {
        CandidateRenderBatchResult result;
        result.accepted = handles.size() == candidates.size();
        result.rendered = result.accepted && rendering.succeeds;
        rendering.modes.push_back(mode);
        rendering.batches.push_back(handles);
        if (!result.rendered) {
            return result;
        }
        for (std::uint64_t handle : handles) {
            const bool fails = rendering.failingHandles.contains(handle);
            result.outcomes.push_back({handle,
                                       fails ? kCandidateRenderFailed : kCandidateRenderSucceeded,
                                       fails ? std::nullopt : rendering.gain,
                                       {}});
            if (!fails) {
                media.retainedRenders.insert(handle);
            }
        }
        return result;
    };
}

bool FakeHostAdapter::retainOnlyCandidateAuditions(const std::vector<std::uint64_t>& handles) {
    const Call call = enter("retainOnlyCandidateAuditions");
    if (call.fails()) {
        return false;
    }
    std::erase_if(media.retainedRenders, [&](std::uint64_t handle) {
        return std::find(handles.begin(), handles.end(), handle) == handles.end();
    });
    return true;
}

bool FakeHostAdapter::loadAuditionCandidatePair(std::int32_t first, std::int32_t second) {
    const Call call = enter("loadAuditionCandidatePair");
    if (call.fails()) {
        return false;
    }
    audition.loadedPair = std::make_pair(first, second);
    return true;
}

std::optional<CandidateAppliedGain>
FakeHostAdapter::retainedRenderedCandidateAppliedGain(std::int32_t candidate) {
    const Call call = enter("retainedRenderedCandidateAppliedGain");
    if (call.fails() || candidate < 0 ||
        static_cast<std::size_t>(candidate) >= media.retainedGains.size()) {
        return std::nullopt;
    }
    return media.retainedGains[static_cast<std::size_t>(candidate)];
}

bool FakeHostAdapter::clearAuditionRenderMedia() {
    const Call call = enter("clearAuditionRenderMedia");
    if (call.fails()) {
        return false;
    }
    media.retainedGains.clear();
    media.retainedRenders.clear();
    audition.loadedPair.reset();
    return true;
}

} // namespace tonvik::fake
