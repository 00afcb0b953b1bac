// One render call of the probe. Whatever it changes is put back before it returns, in this
// order: the candidate values, the render settings, the Norm Gain bypass. A restore that
// fails stays pending and blocks later renders until the pending edits are restored.

#include "reaper/render/ReaperRenderProbeRun.h"

#include "reaper/NativeOperation.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/render/ReaperRenderFiles.h"
#include "reaper/render/ReaperRenderSettingsRecord.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tonvik {

namespace {

constexpr const char* kRenderUndo = "Tonvik probe: render candidates and restore";

// Errors are ignored because the sidecar names are only possible ones, and a missing file is as
// good as a removed one.
void removeRenderWithSidecars(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    for (const std::filesystem::path& sidecar : renderMediaSidecars(path)) {
        std::filesystem::remove(sidecar, ignored);
    }
}

} // namespace

RenderProbeRun::RenderProbeRun(ReaperHostAdapter& adapter,
                               const LiveCandidateValueLists& candidates, RenderBaselineMode mode,
                               const CandidateAppliedGainRequest& levelTarget,
                               const ResolvedListenWindow& window, std::size_t offset,
                               std::size_t total, RenderSettlingState* settling)
    : adapter_(adapter), api_(adapter.api()), candidates_(candidates), mode_(mode),
      levelTarget_(levelTarget), window_(window), offset_(offset), total_(total),
      settling_(settling), operation_(RenderOperation::of(adapter)) {}

// Returns false so that a caller can leave in one statement. Callers pass true only where no Norm
// Gain bypass of this run is left to restore.
bool RenderProbeRun::refuse(bool continuation) {
    adapter_.renderContinuation_ = continuation;
    return false;
}

void RenderProbeRun::progress(const std::string& text) const {
    if (adapter_.renderProgress) {
        adapter_.renderProgress(text);
    }
}

bool RenderProbeRun::run() {
    adapter_.omittedTargetIds_.clear();
    adapter_.dropWorkOfClosedProjects();
    // With an earlier restore outstanding, collectPriorValues could read a leftover candidate
    // value and take it for the one to put back.
    if (adapter_.pendingNormGainBypass_ || adapter_.pendingRenderSettings_ ||
        !adapter_.pendingCandidateRestores_.empty()) {
        return refuse(false);
    }
    if (adapter_.auditionRoutingHandoffActive() || !adapter_.discardLoadedAuditionPairGains() ||
        !checkRequest() || !prepareFolder()) {
        return false;
    }
    const std::optional<ResolvedListenWindow>& retained = adapter_.retainedMedia_.window;
    // Decided before prepareTracks overwrites the retained window. Start, end and source must
    // match exactly; otherwise a fresh Before is rendered although reuse was asked for.
    reuseBefore_ = mode_ == RenderBaselineMode::reuseRetained &&
                   adapter_.retainedMedia_.beforeRender && retained &&
                   retained->start == window_.start && retained->end == window_.end &&
                   retained->source == window_.source;
    // The first two steps only read the project and trim lists, so they can simply fail. From
    // beginBypass on, each failure has a bypass to put back.
    if (!collectPriorValues() || !dropOmittedValues() || !beginBypass() || !prepareTracks()) {
        return false;
    }
    renderInUndoBlock();
    return finish();
}

// Main_OnCommand is looked up here because renderToPattern calls it without a null check.
bool RenderProbeRun::checkRequest() const {
    const bool everyCandidateHasValues =
        std::none_of(candidates_.begin(), candidates_.end(),
                     [](const std::vector<LiveCandidateValue>& values) { return values.empty(); });
    return validLevelTarget(levelTarget_) && !candidates_.empty() && everyCandidateHasValues &&
           reaperapi::fetch<reaperapi::Main_OnCommand>(api_) != nullptr &&
           validListenTimeRange({window_.start, window_.end});
}

bool RenderProbeRun::prepareFolder() {
    folder_ = probeRenderDir(api_);
    if (folder_.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // The return value of create_directories is false for a folder that already exists, so only
    // the error tells a failure.
    return !error;
}

// Each target's value before any write, read once however many candidates write it.
bool RenderProbeRun::collectPriorValues() {
    std::vector<std::string>& omitted = adapter_.omittedTargetIds_;
    for (const std::vector<LiveCandidateValue>& values : candidates_) {
        for (const LiveCandidateValue& value : values) {
            std::string id = stableTargetId(value.target);
            // An id lands in one of the two collections the first time it is met, so a target
            // shared by several candidates is read once.
            if (priorValues_.contains(id) ||
                std::find(omitted.begin(), omitted.end(), id) != omitted.end()) {
                continue;
            }
            const std::optional<double> current = adapter_.getTargetValue(value.target);
            // Asked straight after the host call, before its result is used, and so after nearly
            // every host call in this run.
            if (!holds()) {
                return refuse(false);
            }
            // A target without a finite value is left out rather than failing the call, since
            // there would be nothing to put back. Of three targets with one unreadable, two go on.
            if (!current || !std::isfinite(*current)) {
                omitted.push_back(std::move(id));
            } else {
                priorValues_.emplace(std::move(id), *current);
            }
        }
    }
    return !priorValues_.empty();
}

bool RenderProbeRun::dropOmittedValues() {
    const std::vector<std::string>& omitted = adapter_.omittedTargetIds_;
    for (std::vector<LiveCandidateValue>& values : candidates_) {
        std::erase_if(values, [&](const LiveCandidateValue& value) {
            return std::find(omitted.begin(), omitted.end(), stableTargetId(value.target)) !=
                   omitted.end();
        });
        // A candidate left without values would change nothing and render like the baseline, so
        // the whole call fails instead.
        if (values.empty()) {
            return false;
        }
    }
    return true;
}

bool RenderProbeRun::beginBypass() {
    session_ = std::make_unique<NormGainStageBypassSession>(adapter_);
    if (session_->begin()) {
        return true;
    }
    // A session that failed partway may still hold bypassed stages. The adapter takes it over so
    // that they can be restored later.
    if (session_->active()) {
        adapter_.keepNormGainBypassPending(std::move(session_), operation_.project);
    }
    return refuse(!adapter_.pendingNormGainBypass_ && holds());
}

bool RenderProbeRun::prepareTracks() {
    // Track B is tried only after A succeeded, so a null B stands for either failure and one check
    // is enough.
    trackA_ = holds() ? ensureAuditionTrack(api_, AuditionTrack::A, &adapter_) : nullptr;
    trackB_ = trackA_ != nullptr && holds() ? ensureAuditionTrack(api_, AuditionTrack::B, &adapter_)
                                            : nullptr;
    if (trackB_ == nullptr) {
        return refuse(restoreBypass());
    }
    // With a reused Before only the track items are cleared here; the wider media clean-up is left
    // to the fresh case.
    const bool cleared = reuseBefore_ ? clearTrackItems(api_, trackA_, &adapter_) && holds() &&
                                            clearTrackItems(api_, trackB_, &adapter_)
                                      : adapter_.clearAuditionRenderMedia();
    if (!cleared || !holds()) {
        const bool restored = restoreBypass();
        return refuse(restored && holds());
    }
    adapter_.retainedMedia_.window = window_;
    lowerQuality_ = adapter_.lowerQualityCandidateRendering();
    std::optional<RenderSettingsSnapshot> snapshot =
        snapshotRenderSettings(api_, operation_, lowerQuality_);
    if (!snapshot) {
        const bool restored = restoreBypass();
        return refuse(restored && holds());
    }
    // Looked up before anything is recorded, because renderInUndoBlock calls both without a null
    // check.
    if (reaperapi::fetch<reaperapi::Undo_BeginBlock2>(api_) == nullptr ||
        reaperapi::fetch<reaperapi::Undo_EndBlock2>(api_) == nullptr) {
        return refuse(restoreBypass());
    }
    // The record goes into the project before any setting changes, and never over an earlier
    // one, which may hold the only copy of the user's settings.
    const RenderSettingsRecordRead earlier = loadRenderSettingsRecord(api_, snapshot->project);
    if (earlier.status != RenderSettingsRecordRead::Status::absent || !holds() ||
        !saveRenderSettingsRecord(api_, *snapshot) || !holds()) {
        const bool restored = restoreBypass();
        return refuse(restored && holds());
    }
    // Must stand before the move below, which empties the snapshot. The settings become pending
    // before renderToPattern first changes them, so the later restore has what it needs.
    adapter_.noteHeldProject(snapshot->project);
    adapter_.pendingRenderSettings_ = std::move(snapshot);
    return true;
}

void RenderProbeRun::renderInUndoBlock() {
    adapter_.waitingUndoEnds().close(api_);
    reaperapi::fetch<reaperapi::Undo_BeginBlock2>(api_)(operation_.project);
    // A false ok_ skips the renders below but not the restores or the end of the undo block.
    ok_ = holds() && clearTrackItems(api_, trackA_, &adapter_) && holds() &&
          clearTrackItems(api_, trackB_, &adapter_) && holds();
    if (reuseBefore_) {
        beforePath_ = adapter_.retainedMedia_.beforeRender;
    } else if (ok_) {
        renderBefore();
    }
    for (std::size_t index = 0; index < candidates_.size() && ok_; ++index) {
        renderCandidate(index);
    }
    // Run whatever ok_ says, because a candidate whose render failed leaves its values for this
    // point. A failed value restore clears renderContinuation_; a failed settings restore clears
    // ok_ too.
    const bool values = holds() && adapter_.restorePendingCandidateTargets();
    const bool settings = holds() && adapter_.restorePendingRenderSettings();
    adapter_.renderContinuation_ = adapter_.renderContinuation_ && values && settings;
    ok_ = ok_ && settings;
    // Reached on each path through this method, so the block opened above gets its end.
    endUndoInOpenProject(adapter_, operation_.project, kRenderUndo);
}

bool RenderProbeRun::renderToPattern(const std::string& pattern) {
    if (!configureRenderSettings(api_, operation_, window_, folder_.string(), pattern,
                                 lowerQuality_)) {
        return false;
    }
    // The command returns nothing, so true from this method means only that the settings were
    // accepted and the project still holds. Whether a render exists is learnt by looking for its
    // file.
    reaperapi::fetch<reaperapi::Main_OnCommand>(api_)(reaperapi::kRenderWithLastSettings, 0);
    return holds();
}

void RenderProbeRun::renderBefore() {
    progress("Rendering baseline ... Please wait.");
    const std::string pattern = renderPattern("baseline");
    // holds() is asked again after the progress callback. A render that left no file counts as a
    // failure.
    const std::optional<std::filesystem::path> found =
        holds() && renderToPattern(pattern) ? findRenderedWav(folder_, pattern) : std::nullopt;
    if (found) {
        beforePath_ = found->string();
    } else {
        ok_ = false;
    }
}

void RenderProbeRun::renderCandidate(std::size_t index) {
    if (!holds()) {
        ok_ = false;
        return;
    }
    const std::string pattern = renderPattern(std::to_string(index + 1));
    const std::vector<LiveCandidateValue>& values = candidates_[index];
    bool rendered = false;
    // The settling check is made with the candidate's values already written, and not again once
    // the shared state says it ran. If the values or the check fail, rendered stays false and the
    // restore below still runs.
    if (applyValues(values) &&
        (settling_ == nullptr || settling_->checked || settlingCheck(values))) {
        if (settling_ == nullptr || adapter_.waitForRenderSettling(settling_->delaySeconds)) {
            // The number shown counts across the batch, while the file label counts within this
            // call: with an offset of 2 and a total of 6, index 0 is shown as 3/6 but labelled 1.
            progress("Rendering candidate " + std::to_string(offset_ + index + 1) + "/" +
                     std::to_string(total_) + " ... Please wait.");
            rendered = renderToPattern(pattern);
        }
        if (!rendered) {
            ok_ = false; // the values go back with the call's final restore
            return;
        }
    }
    // Values go back after each candidate; otherwise the next one would inherit changes to targets
    // it does not write itself.
    if (!adapter_.restorePendingCandidateTargets()) {
        adapter_.renderContinuation_ = false;
        ok_ = false;
    } else if (!rendered || !holds() || !placeCandidateRender(index, pattern)) {
        ok_ = false;
    }
}

// The render of the first two candidates goes onto the audition tracks as a loaded pair.
bool RenderProbeRun::placeCandidateRender(std::size_t index, const std::string& pattern) {
    const std::optional<std::filesystem::path> found = findRenderedWav(folder_, pattern);
    if (!found) {
        return false;
    }
    // Grows only by files that were found, in candidate order, so finish can compare its size with
    // the number of candidates.
    rendered_.push_back(found->string());
    if (index > 1) {
        return true;
    }
    // Placed at the window's start, so that the render lies over the stretch of the project it
    // covers.
    const bool loaded = insertWavOnTrack(api_, index == 0 ? trackA_ : trackB_, found->string(),
                                         window_.start, 1.0, &adapter_);
    (index == 0 ? loadedA_ : loadedB_) = loaded;
    return loaded;
}

// Writes the candidate's values and reads each back: every one must land where it was meant.
bool RenderProbeRun::applyValues(const std::vector<LiveCandidateValue>& values) {
    std::vector<CandidateValueRollback> rollbacks;
    for (const LiveCandidateValue& value : values) {
        // Taken from the values read before any write, never read again, so each candidate goes
        // back to the same starting point. A missing entry fails before anything is written.
        const auto prior = priorValues_.find(stableTargetId(value.target));
        if (prior == priorValues_.end()) {
            return false;
        }
        rollbacks.push_back({value.target, prior->second, value.automationPolicy});
    }
    // All rollbacks are captured before the first write, so a failure halfway through still leaves
    // the whole candidate restorable.
    if (!adapter_.captureCandidateValueRollbacks(rollbacks, window_) || !holds()) {
        return false;
    }
    bool written = true;
    for (const LiveCandidateValue& value : values) {
        // The call stands left of the && so that the remaining values are written even after one
        // has failed.
        written = adapter_.setCandidateTargetValue(value.target, value.value,
                                                   value.automationPolicy, window_) &&
                  written;
        if (!holds()) {
            return false;
        }
    }
    // A separate loop after all the writes, so that a later write that moves an earlier target is
    // noticed as well.
    for (const LiveCandidateValue& value : values) {
        const std::optional<double> read =
            adapter_.getCandidateTargetValue(value.target, value.automationPolicy, window_);
        if (!holds()) {
            return false;
        }
        const std::optional<ResolvedTargetValue> expected =
            adapter_.resolveTargetSearchValue(value.target, value.value);
        if (!holds()) {
            return false;
        }
        // Intended and read values both pass through the same resolution, so the comparison is
        // between what the host makes of each, within the tolerance. An unreadable value counts as
        // not landed.
        const std::optional<ResolvedTargetValue> actual =
            read ? adapter_.resolveTargetSearchValue(value.target, *read) : std::nullopt;
        if (!holds()) {
            return false;
        }
        written = written && expected && actual &&
                  hostResolvedTargetValuesEqual(*expected, *actual, kRoundingTolerance);
    }
    return written;
}

// Called only when the run is complete, so beforePath_ is set and may be dereferenced.
void RenderProbeRun::measureGains() {
    if (levelTarget_.mode == CandidateAppliedGainMode::off) {
        beforeGain_ = {0.0, true};
        gains_.assign(rendered_.size(), CandidateAppliedGain{0.0, true});
    } else {
        progress("Measuring loudness ... Please wait.");
        const auto measure = [&](const std::string& path) {
            const std::optional<double> db =
                adapter_.measureRenderedSourceGainDb(path, levelTarget_);
            // A failed measurement still yields an entry, with its flag false, so it does not
            // shorten the list.
            return db ? CandidateAppliedGain{*db, true} : CandidateAppliedGain{0.0, false};
        };
        if (holds()) {
            beforeGain_ = measure(*beforePath_);
        }
        for (const std::string& path : rendered_) {
            if (!holds()) {
                break;
            }
            gains_.push_back(measure(path));
        }
    }
    // False only when the project was lost midway: three renders with two entries, for example.
    allGains_ = gains_.size() == rendered_.size();
}

bool RenderProbeRun::restoreBypass() {
    // Nothing is restored once the operation no longer holds; an active session is handed to the
    // adapter with its project instead.
    if (!holds()) {
        if (session_ && session_->active()) {
            adapter_.keepNormGainBypassPending(std::move(session_), operation_.project);
        }
        return false;
    }
    // Needs the session made by beginBypass. A hand-over leaves session_ null, so each path
    // through the run calls this method once at most.
    const bool restored = session_->restore();
    if (!restored && session_->active()) {
        adapter_.keepNormGainBypassPending(std::move(session_), operation_.project);
    }
    return restored;
}

bool RenderProbeRun::finish() {
    if (!holds()) {
        restoreBypass();
        return refuse(false);
    }
    // A call with a single candidate has nothing for track B, so A alone is enough.
    const bool pairLoaded = loadedA_ && (candidates_.size() == 1 || loadedB_);
    complete_ = ok_ && beforePath_ && rendered_.size() == candidates_.size() && pairLoaded;
    if (complete_) {
        measureGains();
    }
    const bool restored = restoreBypass();
    adapter_.renderContinuation_ = adapter_.renderContinuation_ && restored;
    ok_ = ok_ && restored;
    // Only the last call of a batch waits once more after the restore: offset 4 with 2 candidates
    // reaches a total of 6, offset 2 does not.
    if (ok_ && settling_ != nullptr && offset_ + candidates_.size() == total_) {
        ok_ = adapter_.waitForRenderSettling(settling_->delaySeconds);
    }
    // Measuring and waiting give the project time to change, so the retained media are touched
    // only after another check.
    if (!holds()) {
        return refuse(false);
    }
    RetainedAuditionMedia& media = adapter_.retainedMedia_;
    // The new renders and gains enter the record together, and only on full success; a failed call
    // that reused the Before therefore leaves the earlier ones in place.
    if (complete_ && allGains_ && ok_) {
        media.beforeRender = beforePath_;
        media.candidateRenders = rendered_;
        media.beforeGain = beforeGain_;
        media.gainsMeasured = true;
        media.gains = gains_;
        return true;
    }
    removeFailedRenders();
    return false;
}

// A fresh Before goes with everything rendered; with a reused one only this call's
// candidates go, so the earlier renders stay usable.
void RenderProbeRun::removeFailedRenders() {
    RetainedAuditionMedia& media = adapter_.retainedMedia_;
    if (!reuseBefore_) {
        adapter_.clearAuditionRenderMedia();
        // prepareTracks already stored this call's window, so it has to go along with the renders
        // it described.
        media.window.reset();
        media.beforeRender.reset();
        media.candidateRenders.clear();
        media.gains.clear();
        media.gainsMeasured = false;
        return;
    }
    if (holds()) {
        clearTrackItems(api_, trackA_, &adapter_);
    }
    if (holds()) {
        clearTrackItems(api_, trackB_, &adapter_);
    }
    if (holds()) {
        adapter_.discardLoadedAuditionPairGains();
    }
    // Files are deleted only after the tracks were cleared with the project still held; otherwise
    // items could be left pointing at missing files.
    if (!holds()) {
        adapter_.renderContinuation_ = false;
        return;
    }
    for (const std::string& path : rendered_) {
        removeRenderWithSidecars(path);
    }
}

} // namespace tonvik
