/*
 * Fakes rendering, the media it leaves behind, and the audition that plays that media. Render
 * calls log their requests and, once renderEachHandle has installed its script, fill media with
 * retained handles and gains that the availability and load calls consult. A media transaction
 * takes a checkpoint of that store so it can be put back, while candidate rollbacks do the same
 * for control values. Loading a pair and choosing a side are separate steps, and together with the
 * routing handoff they decide what counts as heard. The last part turns project and audition state
 * into texts and rows that callers can compare to notice a change.
 */
#include "tests/support/FakeHostAdapter.h"

#include "model/NumberText.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tonvik::fake {

// --- Media transaction ---

bool FakeHostAdapter::captureCandidateValueRollback(const TargetIdentity& target, double value,
                                                    AutomationTargetPolicy,
                                                    const ResolvedListenWindow&) {
    const Call call = enter("captureCandidateValueRollback");
    // emplace does not replace an entry, so the first value captured for a target is the one kept.
    // Capturing -3 and then -6 returns false the second time, and a restore still goes back to -3.
    return !call.fails() &&
           media.candidateRollbacks
               .emplace(stableTargetId(target), FakeCandidateRollback{target, value})
               .second;
}

void FakeHostAdapter::discardCandidateValueRollback(const TargetIdentity& target) {
    const Call call = enter("discardCandidateValueRollback");
    // The entry goes whatever the Call says, and discarding a target that was never captured does
    // nothing.
    media.candidateRollbacks.erase(stableTargetId(target));
}

bool FakeHostAdapter::restorePendingProjectEdits() {
    const Call call = enter("restorePendingProjectEdits");
    if (call.fails()) {
        return false;
    }
    for (const auto& [id, rollback] : media.candidateRollbacks) {
        const auto found = activeProject().controls.find(id);
        // A target whose control has disappeared is noted and not treated as an error: the other
        // values are still restored and the call succeeds.
        if (found == activeProject().controls.end()) {
            goneCandidateTargets_.push_back(rollback.target);
        } else {
            found->second.value = rollback.prior;
        }
    }
    // Every entry has been dealt with by now. Clearing them means a second restore cannot undo
    // later edits, and the same targets can be captured again.
    media.candidateRollbacks.clear();
    return true;
}

bool FakeHostAdapter::beginCandidateMediaTransaction() {
    const Call call = enter("beginCandidateMediaTransaction");
    if (call.fails()) {
        return false;
    }
    media.transactionOpen = true;
    // The checkpoint covers the retained handles, their gains and the baseline flag. Other media
    // fields, such as retainedGains and baselineGain, are not part of it and survive a rollback
    // unchanged.
    mediaCheckpoint_ = {media.retainedRenders, media.handleGains, media.baselineRetained};
    return true;
}

bool FakeHostAdapter::finishCandidateMediaTransaction(bool commit) {
    const Call call = enter("finishCandidateMediaTransaction");
    // A call made to fail leaves the transaction open, so it can be finished later. Finishing when
    // none is open is refused and counts as neither a commit nor a rollback.
    if (call.fails() || !media.transactionOpen) {
        return false;
    }
    media.transactionOpen = false;
    if (!commit) {
        media.retainedRenders = mediaCheckpoint_.retainedRenders;
        media.handleGains = mediaCheckpoint_.handleGains;
        media.baselineRetained = mediaCheckpoint_.baselineRetained;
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
    // The handoff starts out with side A audible. selectedSide is not set here, so the two can
    // differ until a side is selected.
    audition.audibleSide = ProbeCandidateSide::A;
    return true;
}

bool FakeHostAdapter::restoreAuditionRoutingHandoff() {
    const Call call = enter("restoreAuditionRoutingHandoff");
    if (call.fails()) {
        return false;
    }
    // Also clears the stale flag, so this one call serves both for a normal end and for recovering
    // a handoff left over from before. The loaded pair is kept, but heardLoadedIndex gives nothing
    // while the handoff is off.
    audition.routingHandoffActive = false;
    audition.staleRecoveryRequired = false;
    audition.audibleSide.reset();
    return true;
}

bool FakeHostAdapter::auditionRoutingHandoffActive() {
    const Call call = enter("auditionRoutingHandoffActive");
    // Answers from the flag even when the call is set to fail, as a bare false would read as "no
    // handoff".
    return audition.routingHandoffActive;
}

bool FakeHostAdapter::selectAuditionCandidate(ProbeCandidateSide side) {
    const Call call = enter("selectAuditionCandidate");
    if (call.fails()) {
        return false;
    }
    // Moves both fields, while setAuditionCandidateGainScale moves only the audible one. A test
    // can thus tell a selection from a change of level.
    audition.selectedSide = side;
    audition.audibleSide = side;
    return true;
}

bool FakeHostAdapter::setAuditionCandidateGainScale(ProbeCandidateSide side, double scale) {
    const Call call = enter("setAuditionCandidateGainScale");
    if (call.fails()) {
        return false;
    }
    audition.gainScales[side] = scale;
    audition.audibleSide = side;
    // The latest scale of each side is always kept, but the history grows only while calls are
    // being logged.
    if (logCalls) {
        audition.gainScaleWrites.emplace_back(side, scale);
    }
    return true;
}

// --- Rendering and retained media ---

bool FakeHostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                            const ResolvedListenWindow&) {
    const Call call = enter("renderProbeCandidates");
    // Logged before the outcome is known, so failed attempts can be counted too.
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
    // A script takes the place of the base class's batch entirely and sees neither the level
    // target nor the window. The request is logged here because the script may not do so itself.
    if (rendering.batchScript) {
        rendering.requests.push_back(candidates);
        return rendering.batchScript(handles, candidates, mode);
    }
    return HostAdapter::renderPreparedCandidateBatch(handles, candidates, mode, levelTarget,
                                                     window);
}

void FakeHostAdapter::renderEachHandle() {
    // The script reads rendering and media when a batch runs, not when it is installed, so a test
    // may change succeeds, gain or failingHandles between batches.
    rendering.batchScript = [this](const std::vector<std::uint64_t>& handles,
                                   const LiveCandidateValueLists& candidates,
                                   RenderBaselineMode mode) {
        CandidateRenderBatchResult result;
        // Each handle needs its own value list. Three handles with two lists are not accepted,
        // nothing is rendered and no media changes, though the mode and the handles are still
        // logged.
        result.accepted = handles.size() == candidates.size();
        result.rendered = result.accepted && rendering.succeeds;
        rendering.modes.push_back(mode);
        rendering.batches.push_back(handles);
        if (!result.rendered) {
            return result;
        }
        // Set for each batch that renders, whatever the mode and even if all its candidates fail.
        media.baselineRetained = true;
        for (std::size_t i = 0; i < handles.size(); ++i) {
            // As the host reports each candidate's render while the batch runs.
            if (renderProgress) {
                renderProgress("Preparing candidate " + std::to_string(i + 1) + "/" +
                               std::to_string(handles.size()) + " ... Please wait.");
            }
            const std::uint64_t handle = handles[i];
            // A failing handle does not fail the batch. With handles 7 and 8 and 8 set to fail,
            // the result is still rendered and has two outcomes in the order given, but only 7 is
            // retained, with its gain if one is configured.
            const bool fails = rendering.failingHandles.contains(handle);
            result.outcomes.push_back({handle,
                                       fails ? kCandidateRenderFailed : kCandidateRenderSucceeded,
                                       fails ? std::nullopt : rendering.gain,
                                       {}});
            if (!fails) {
                media.retainedRenders.insert(handle);
                if (rendering.gain) {
                    media.handleGains[handle] = *rendering.gain;
                }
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
    const auto unlisted = [&](std::uint64_t handle) {
        return std::find(handles.begin(), handles.end(), handle) == handles.end();
    };
    // Both containers are trimmed by the same rule, so no gain outlives its render. An empty list
    // drops them all, a listed handle that was never retained is not added, and the baseline is
    // not affected.
    std::erase_if(media.retainedRenders, unlisted);
    std::erase_if(media.handleGains, [&](const auto& entry) { return unlisted(entry.first); });
    return true;
}

bool FakeHostAdapter::loadAuditionCandidatePair(std::int32_t first, std::int32_t second) {
    const Call call = enter("loadAuditionCandidatePair");
    if (call.fails()) {
        return false;
    }
    audition.loadedPair = std::make_pair(first, second);
    // A side chosen for the previous pair says nothing about this one, so it has to be chosen
    // again before heardLoadedIndex can tell two different renders apart.
    audition.audibleSide.reset();
    return true;
}

bool FakeHostAdapter::loadAuditionCandidateHandles(std::uint64_t first, std::uint64_t second) {
    const Call call = enter("loadAuditionCandidateHandles");
    // The base class does the loading; the check in front of it only lets a test make this entry
    // point fail by its own name.
    return !call.fails() && HostAdapter::loadAuditionCandidateHandles(first, second);
}

bool FakeHostAdapter::loadAuditionCandidateHandlesSilenced(std::uint64_t first,
                                                           std::uint64_t second,
                                                           ProbeCandidateSide silencedSide) {
    const Call call = enter("loadAuditionCandidateHandlesSilenced");
    return !call.fails() &&
           HostAdapter::loadAuditionCandidateHandlesSilenced(first, second, silencedSide);
}

bool FakeHostAdapter::loadAuditionBaselineCandidatePair(std::int32_t candidate) {
    const Call call = enter("loadAuditionBaselineCandidatePair");
    if (call.fails() || !media.baselineRetained) {
        return false;
    }
    // The baseline goes on the first side as index -1, which no real candidate has, so
    // heardLoadedIndex can report it like any other.
    audition.loadedPair = std::make_pair(-1, candidate);
    audition.audibleSide.reset();
    return true;
}

bool FakeHostAdapter::loadAuditionBaselineCandidateHandle(std::uint64_t handle) {
    const Call call = enter("loadAuditionBaselineCandidateHandle");
    return !call.fails() && HostAdapter::loadAuditionBaselineCandidateHandle(handle);
}

bool FakeHostAdapter::candidateAuditionAvailable(std::uint64_t handle) {
    const Call call = enter("candidateAuditionAvailable");
    return !call.fails() && media.retainedRenders.contains(handle);
}

bool FakeHostAdapter::baselineAuditionAvailable() {
    const Call call = enter("baselineAuditionAvailable");
    return !call.fails() && media.baselineRetained;
}

std::optional<CandidateAppliedGain>
FakeHostAdapter::retainedRenderedCandidateAppliedGain(std::int32_t candidate) {
    const Call call = enter("retainedRenderedCandidateAppliedGain");
    // The negative test must come before the cast, which would turn -1 into a very large size.
    // Unlike the handle version below, this one reads retainedGains by position.
    if (call.fails() || candidate < 0 ||
        static_cast<std::size_t>(candidate) >= media.retainedGains.size()) {
        return std::nullopt;
    }
    return media.retainedGains[static_cast<std::size_t>(candidate)];
}

std::optional<CandidateAppliedGain>
FakeHostAdapter::retainedRenderedCandidateAppliedGainHandle(std::uint64_t handle) {
    const Call call = enter("retainedRenderedCandidateAppliedGainHandle");
    const auto found = media.handleGains.find(handle);
    // Both entries are needed: a render kept without a gain answers like an unknown handle, though
    // candidateAuditionAvailable still finds it.
    if (call.fails() || !media.retainedRenders.contains(handle) ||
        found == media.handleGains.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool FakeHostAdapter::clearAuditionRenderMedia() {
    const Call call = enter("clearAuditionRenderMedia");
    if (call.fails()) {
        return false;
    }
    // baselineGain is left as it is, but with baselineRetained off the baseline gain query no
    // longer returns it. An open transaction keeps its checkpoint, so rolling back after this
    // brings the handles, their gains and the baseline flag back, but not retainedGains.
    media.retainedGains.clear();
    media.retainedRenders.clear();
    media.handleGains.clear();
    media.baselineRetained = false;
    audition.loadedPair.reset();
    return true;
}

// --- Render context ---

std::vector<RenderRelevantTrackMixState> FakeHostAdapter::renderRelevantProjectStateFingerprint() {
    const Call call = enter("renderRelevantProjectStateFingerprint");
    if (call.fails()) {
        return {};
    }
    // Sorts a copy, so the order in which a test added the rows does not show in the result and
    // the project itself is not reordered. Rows with equal keys stay in the order they were added.
    std::vector<RenderRelevantTrackMixState> states = activeProject().trackMixStates;
    std::stable_sort(states.begin(), states.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });
    return states;
}

namespace {

std::string contextText(const FakeProject& scene) {
    std::string text = "project " + formatInteger(static_cast<std::int64_t>(scene.identity)) +
                       "; edits " + formatInteger(scene.editCount);
    for (const auto& [id, control] : scene.controls) {
        // A control without a value is written as "none", so losing a value changes the text just
        // as a new value does.
        text += "; " + id + " " + (control.value ? formatDouble(*control.value) : "none");
    }
    return text;
}

// The same controls holding the same values give the same text: a value's bits in hexadecimal
// stand in for its decimal text, which at a thousand controls would cost a tick more than the
// engine's own work.
std::string controlsKey(const FakeProject& scene) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key = "project " + formatInteger(static_cast<std::int64_t>(scene.identity)) +
                      "; edits " + formatInteger(scene.editCount);
    for (const auto& [id, control] : scene.controls) {
        key += "; ";
        key += id;
        if (!control.value) {
            key += " none";
            continue;
        }
        std::uint64_t bits = 0;
        // Compares values by their bits: 1.0 becomes 3ff0000000000000, and 0.0 and -0.0 give
        // different keys although they compare equal.
        std::memcpy(&bits, &*control.value, sizeof bits);
        char text[17] = {' '};
        // Fills the digits from the last to the first, taking the lowest four bits each time and
        // stopping before index 0, which holds the space. All 17 characters are then in use with
        // no terminating null, so the append below has to pass the length.
        for (int digit = 16; digit > 0; --digit, bits >>= 4) {
            text[digit] = kDigits[bits & 0xf];
        }
        key.append(text, sizeof text);
    }
    return key;
}

} // namespace

std::optional<std::string>
FakeHostAdapter::renderRelevantProjectContext(const ResolvedListenWindow&, bool) {
    const Call call = enter("renderRelevantProjectContext");
    if (call.fails()) {
        return std::nullopt;
    }
    // The window and the flag play no part here: only the project's identity, edit count and
    // controls change this text.
    return contextText(activeProject());
}

// Everything the fingerprint, the render context and the routing checks answer from, as
// REAPER's change count moves with any of it: the same text exactly while each would answer
// the same again.
std::optional<std::string> FakeHostAdapter::projectChangeKey(const ResolvedListenWindow& window) {
    const Call call = enter("projectChangeKey");
    if (call.fails()) {
        return std::nullopt;
    }
    // The generation and both ends of the window are added to the controls, so a different window
    // gives a different key even when the project has not changed.
    std::string key = controlsKey(activeProject()) + "; generation " +
                      formatInteger(static_cast<std::int64_t>(generation)) + "; window " +
                      formatDouble(window.start) + " " + formatDouble(window.end) + "; mix";
    for (const RenderRelevantTrackMixState& state : activeProject().trackMixStates) {
        key += " " + state.key + (state.mute ? " muted " : " open ") + formatInteger(state.solo);
    }
    // One digit for each flag, in a fixed order: an active handoff whose invariant holds, with no
    // mute waiting, reads "110".
    key += std::string("; routing ") + (audition.routingHandoffActive ? "1" : "0") +
           (audition.routingInvariantHolds ? "1" : "0") +
           (audition.muteAwaitingConfirmation ? "1" : "0") + "; failing";
    // Making one of these calls fail changes its answer without touching the project, so the names
    // set to fail belong in the key. A further call that the key is meant to cover needs its name
    // here and its inputs above.
    for (const char* name :
         {"renderRelevantProjectStateFingerprint", "renderRelevantProjectContext",
          "auditionMuteAwaitingConfirmation", "auditionRoutingInvariantHolds"}) {
        key += failing.contains(name) ? std::string(" ") + name : std::string();
    }
    return key;
}

} // namespace tonvik::fake
