/*
 * Builds the panel's controller over its host adapter and runs its mode switch, its candidate
 * plans and the opening and closing of its window. showOrRaise() rereads the stored modes and the
 * project, then opens the window or renews the one already open. close() only asks the window to
 * go, and markNativePanelClosed() clears up once the window reports back. The windowOpen flag ties
 * these paths together.
 */
#include "panel/ReaperProbePanel.h"

#include "panel/ReaperProbePanelTexts.h"
#include "panel/ReaperProbePanelWindowless.h"
#include "reaper/ReaperExtensionApi.h"

#include <utility>

namespace tonvik {

// Members are initialised in the order the class declares them, not the order written here. The
// adapter has to stay first, because the sessions are built from a reference to it, and the adjust
// targets have to stay ahead of the row commands. The adapter handed in must not be null, as it is
// dereferenced at once.
ReaperProbePanel::ReaperProbePanel(reaper_plugin_info_t& pluginInfo, void* moduleInstance,
                                   std::unique_ptr<HostAdapter> hostAdapter,
                                   std::unique_ptr<ReaperProbePanelWindow> window,
                                   std::optional<std::uint64_t> fixedSeed)
    : pluginInfo_(pluginInfo), moduleInstance_(moduleInstance),
      hostAdapter_(std::move(hostAdapter)),
      presetController_(std::make_unique<FxTargetPresetController>(*hostAdapter_)),
      captureSession_(std::make_unique<TargetCaptureSession>(*hostAdapter_)),
      runCoordinator_(std::make_unique<ListenRunCoordinator>(*hostAdapter_)),
      liveRestore_(*hostAdapter_, *captureSession_,
                   [this](const TargetIdentity& identity) { return heldTargetName(identity); }),
      rowCommands_(std::make_unique<AdjustTargetRowCommands>(adjustTargets_, *hostAdapter_)),
      window_(std::move(window)) {
    runSettings_.fixedSeed = fixedSeed;
    lifecycle_.owningProject = hostAdapter_->currentProjectIdentity();
}

ReaperProbePanel::ReaperProbePanel(reaper_plugin_info_t& pluginInfo, void* moduleInstance,
                                   std::unique_ptr<HostAdapter> hostAdapter,
                                   std::optional<std::uint64_t> fixedSeed)
    : ReaperProbePanel(pluginInfo, moduleInstance, std::move(hostAdapter),
                       std::make_unique<ReaperProbePanelWindowless>(), fixedSeed) {}

// The members go in reverse order of declaration: the row commands and the sessions may still
// reach the host while they are destroyed, and the adapter goes last.
ReaperProbePanel::~ReaperProbePanel() {
    close();
}

std::string_view ReaperProbePanel::surfaceTitle() const {
    return core_.surface == TonvikPanelSurface::diagnostics ? "Tonvik Diagnostics Panel"
                                                            : "Tonvik Panel";
}

std::string_view ReaperProbePanel::buildStamp() {
    return "v0.99 - 2026-12-10 12:11:28 UTC";
}

std::string_view ReaperProbePanel::previewValueStatusLabel(PreviewValueSource status) {
    switch (status) {
    case PreviewValueSource::candidate:
        return "Value confirmed for this render";
    case PreviewValueSource::equalsBefore:
        return "Value equals Before";
    case PreviewValueSource::held:
        return "Value not confirmed for this rendered candidate";
    case PreviewValueSource::manualEdit:
        return "Manually Added Preview Value";
    }
    // A status that none of the cases names gets an empty label.
    return "";
}

bool ReaperProbePanel::nextPreparationIsFurther() const {
    return runSnapshot().nextPreparationIsFurther;
}

// Any segment below 1 ends the run and answers what endListenRun() answers. Any other selects
// Blind, so 5 is stored as 1 too. A refusal at the gate returns before the mode, the suggestion or
// the capture is touched here.
bool ReaperProbePanel::setSelectedModeSegment(std::int32_t segment) {
    if (segment < 1) {
        return endListenRun();
    }
    if (!prepareListenCommand(true)) {
        return false;
    }
    dismissPillSuggestion();
    core_.selectedMode = 1;
    captureSession_->setCaptureEnabled(false);
    if (!runSnapshot().listenWindow) {
        runSettings_.blindReviewVisible = true;
    }
    return true;
}

void ReaperProbePanel::handleSpaceKeyForNativePanel() {
    dispatchTransportPlayStop();
    // Counts the key presses handled, not transport starts: it rises even when the command could
    // not be fetched.
    ++core_.transportDispatches;
}

void ReaperProbePanel::dispatchTransportPlayStop() const {
    if (const auto mainOnCommand = reaperapi::fetch<reaperapi::Main_OnCommand>(pluginInfo_)) {
        mainOnCommand(reaperapi::kTransportPlayStop, 0);
    }
}

void ReaperProbePanel::setRenderProgressCallback(std::function<void(const std::string&)> callback) {
    hostAdapter_->renderProgress = std::move(callback);
}

// Answers whether the section is open afterwards. One section at most is open: with A open, asking
// for B replaces A and gives true, and asking for B again closes it and gives false.
bool ReaperProbePanel::togglePreflightSection(ListenPreflightSection section) {
    if (core_.openSection == section) {
        core_.openSection.reset();
        return false;
    }
    core_.openSection = section;
    return true;
}

std::optional<CandidateTargetPlan>
ReaperProbePanel::candidateTargetPlan(const CapturedTarget& target) const {
    return resolveCandidateTargetPlan(target, *hostAdapter_);
}

std::optional<std::vector<CandidateTargetPlan>> ReaperProbePanel::candidateTargetPlans() const {
    return candidateTargetPlans(adjustTargets_);
}

std::optional<std::vector<CandidateTargetPlan>>
ReaperProbePanel::candidateTargetPlans(const AdjustTargetList& targets) const {
    HostAdapter& host = *hostAdapter_;
    const std::uint64_t project = host.currentProjectIdentity();
    // Project and generation are noted before the first plan and compared after each one, the last
    // included. An empty target list therefore gives an empty list of plans, not none.
    const std::uint64_t generation = host.generation;
    std::vector<CandidateTargetPlan> plans;
    for (const CapturedTarget& target : targets.targets) {
        // A target that resolves to no plan is left out, so the plans can be fewer than the
        // targets and their indexes need not match.
        if (std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, host)) {
            plans.push_back(std::move(*plan));
        }
        // Plans of two projects never mix: a moved ground gives none at all.
        if (host.generation != generation || host.currentProjectIdentity() != project) {
            return std::nullopt;
        }
    }
    return plans;
}

// A target whose stored id differs from the one derived from its identity answers to both.
bool ReaperProbePanel::targetMatchesStableId(const CapturedTarget& target, const std::string& id) {
    return target.stableId == id || stableTargetId(target.identity) == id;
}

// --- The window ---

bool ReaperProbePanel::showOrRaise(TonvikPanelSurface surface) {
    core_.surface = surface;
    core_.visualMode = hostAdapter_->visualModeEnabled();
    core_.decisionConfirmationStyle = hostAdapter_->decisionConfirmationStyle();
    refresh_.settings().forget();
    // Comes before the targets are reloaded, so that a project change is dealt with first. The
    // answer is not used: the window is shown either way.
    refreshProjectStateIfChanged(true);
    if (core_.windowOpen) {
        reloadTargetsForRaise();
        window_->renew();
        window_->show();
        return true;
    }
    reloadAdjustTargetsFromProject();
    window_->open(*this);
    // From here on close() reaches the window, and a later showOrRaise() takes the raise path.
    core_.windowOpen = true;
    captureSession_->enterAdjust();
    window_->show();
    return true;
}

// Leaves the flag alone, since markNativePanelClosed() clears it. With no window open this does
// nothing, so the destructor can call it after the user has closed the panel.
void ReaperProbePanel::close() {
    if (core_.windowOpen) {
        window_->close();
    }
}

void ReaperProbePanel::markNativePanelClosed() {
    forgetClosedWindowState();
    if (core_.windowOpen) {
        // Cleared before release(), so that a further closing notice, even one raised during the
        // release, does not release the window twice.
        core_.windowOpen = false;
        window_->release();
    }
    // Capture leaves Adjust once the window is gone.
    if (captureSession_) {
        captureSession_->leaveAdjust();
    }
}

void ReaperProbePanel::reloadTargetsForRaise() {
    // A live preview or the audition hand-off works on the list in memory, not on the stored one.
    if (!probeCandidateActive() && !auditionRoutingHandoffActive()) {
        reloadAdjustTargetsFromProject();
    }
}

void ReaperProbePanel::forgetClosedWindowState() {
    runSettings_.lastMatchTransitionTick.reset();
    // The window that would send the drag's remaining steps is going, so the drag is cancelled
    // here instead of being left running.
    cancelAdjustTargetRowGesture();
    rows_.presentation.clear();
    core_.openSection.reset();
}

} // namespace tonvik
