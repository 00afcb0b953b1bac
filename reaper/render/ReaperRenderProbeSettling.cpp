// The settling check: renders of the Listen window made around 3-second waits, compared
// sample by sample, and the question whether every candidate of the batch should wait for
// slow FX. Its renders are removed whatever happens, partial files included.

#include "reaper/render/ReaperRenderFiles.h"
#include "reaper/render/ReaperRenderProbeRun.h"
#include "reaper/render/ReaperRenderSettling.h"

#include <system_error>

namespace tonvik {

namespace {

// Serves as the wait inside the check and as the delay recorded on a Yes, so the delay on offer is
// the one that was tried. The question below spells the number out itself, in its text and in
// total * 3, and has to change with it.
constexpr double kSettlingSeconds = 3.0;
constexpr const char* kSettlingTitle = "Tonvik: Candidate render delay";

// With a total of 5 the text announces about 15 extra seconds.
std::string settlingQuestion(std::size_t total) {
    return "We noticed some resource-intensive FX plug-ins may require more time for changes to "
           "take effect. The test render matched a repeatable reference much more closely "
           "after a 3-second wait.\n\nUse a 3-second delay before each candidate in this "
           "batch?\n\nThe baseline stays unchanged. Adds about " +
           std::to_string(total * 3) +
           " seconds, plus final FX restoration.\n\nYes: use the delay. No: continue without "
           "it.";
}

} // namespace

bool RenderProbeRun::settlingCheck(const std::vector<LiveCandidateValue>& values) {
    // Set before anything can fail, so a check that is skipped or breaks off still counts as done.
    settling_->checked = true;
    // Without all three functions the check is passed over before any render or write, so the
    // candidate's values are still in place.
    if (reaperapi::fetch<reaperapi::ShowMessageBox>(api_) == nullptr ||
        reaperapi::fetch<reaperapi::GetMediaSourceSampleRate>(api_) == nullptr ||
        reaperapi::fetch<reaperapi::GetMediaSourceNumChannels>(api_) == nullptr) {
        return true;
    }
    std::vector<std::string> files;
    const bool result = runSettlingCheck(values, files);
    // Removal errors are dropped: a file that was never written or cannot be deleted does not
    // change the result.
    std::error_code ignored;
    for (const std::string& file : files) {
        std::filesystem::remove(file, ignored);
        for (const std::filesystem::path& sidecar : renderMediaSidecars(file)) {
            std::filesystem::remove(sidecar, ignored);
        }
    }
    return result;
}

// Called with the candidate's values written and verified; ends with them written again.
bool RenderProbeRun::runSettlingCheck(const std::vector<LiveCandidateValue>& values,
                                      std::vector<std::string>& files) {
    const std::optional<std::string> immediate = settlingRender("settling_immediate", files);
    // The same values are rendered again after the wait, so a difference from the immediate render
    // points to FX that were still catching up.
    const std::optional<std::string> reference =
        immediate && adapter_.waitForRenderSettling(kSettlingSeconds)
            ? settlingRender("settling_reference", files)
            : std::nullopt;
    const std::optional<std::string> repeat =
        reference && holds() ? settlingRender("settling_repeat", files) : std::nullopt;
    // No delayed render exists yet, so the reference fills both the second and the third place.
    const bool improves =
        repeat && holds() && settlingImproves(*immediate, *reference, *reference, *repeat);
    // Also done when a render above failed, so that both ways onward start from the previous
    // values.
    if (!restoreAndSettle()) {
        return false;
    }
    if (improves) {
        // Goes from the settled previous values to the candidate and waits, as the delay would, so
        // the next render is a trial of it.
        if (!applyValues(values) || !adapter_.waitForRenderSettling(kSettlingSeconds)) {
            return false;
        }
        const std::optional<std::string> delayed = settlingRender("settling_delayed", files);
        if (!restoreAndSettle()) {
            return false;
        }
        // The delayed render now takes the second place. If it does not confirm the improvement,
        // no question is shown and no delay is set.
        const bool confirmed =
            delayed && holds() && settlingImproves(*immediate, *delayed, *reference, *repeat);
        if (!holds() || (confirmed && !askForSettlingDelay())) {
            return false;
        }
    }
    return applyValues(values);
}

std::optional<std::string> RenderProbeRun::settlingRender(const char* label,
                                                          std::vector<std::string>& files) {
    progress("Checking candidate render consistency ... Please wait.");
    const std::string pattern = renderPattern(label);
    // Listed before the render starts, so that settlingCheck can remove the file even when the
    // render fails.
    files.push_back((folder_ / (pattern + ".wav")).string());
    if (!renderToPattern(pattern)) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> found = findRenderedWav(folder_, pattern);
    return found ? std::optional(found->string()) : std::nullopt;
}

bool RenderProbeRun::settlingImproves(const std::string& first, const std::string& second,
                                      const std::string& third, const std::string& reference) {
    const std::optional<std::array<RenderDifference, 3>> differences =
        compareSettlingRenderFiles(api_, adapter_, first, second, third, reference);
    // A comparison that yields nothing counts as no improvement, which leaves the batch without a
    // delay instead of ending it.
    return differences &&
           renderSettlingClearlyImproves((*differences)[0], (*differences)[1], (*differences)[2]);
}

// The previous values back, and time for slow FX to follow them.
bool RenderProbeRun::restoreAndSettle() {
    return holds() && adapter_.restorePendingCandidateTargets() && holds() &&
           adapter_.waitForRenderSettling(kSettlingSeconds);
}

// The answer counts only when the project is as it was before the question was shown.
bool RenderProbeRun::askForSettlingDelay() {
    const std::optional<std::string> before = adapter_.renderRelevantProjectContext(window_, true);
    if (!holds()) {
        return false;
    }
    // Without a context to compare against, the answer could not be checked, so the question is
    // left out and the batch goes on without a delay.
    if (!before) {
        return true;
    }
    const int answer = reaperapi::fetch<reaperapi::ShowMessageBox>(api_)(
        settlingQuestion(total_).c_str(), kSettlingTitle, reaperapi::kMessageBoxYesNo);
    if (!holds()) {
        return false;
    }
    const std::optional<std::string> after = adapter_.renderRelevantProjectContext(window_, true);
    // A context that can no longer be read differs from the one before and discards the answer
    // too. A No returns true and leaves delaySeconds as it was.
    if (holds() && after == before) {
        if (answer == reaperapi::kMessageBoxYes) {
            settling_->delaySeconds = kSettlingSeconds;
        }
        return true;
    }
    settling_->aborted = true;
    return false;
}

} // namespace tonvik
