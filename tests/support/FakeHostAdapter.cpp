#include "tests/support/FakeHostAdapter.h"

#include "model/NumberText.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tonvik::fake {

namespace {

constexpr double kMixerWatchTolerance = 1e-6;

bool isMixerKind(TargetKind kind) {
    return kind != TargetKind::fxParameter && kind != TargetKind::fxWet;
}

std::string_view mixerControlName(TargetKind kind) {
    switch (kind) {
    case TargetKind::trackVolume:
    case TargetKind::sendVolume:
        return "Volume";
    case TargetKind::trackPan:
    case TargetKind::sendPan:
        return "Pan";
    default:
        return "Phase";
    }
}

} // namespace

// One logged call; runs the hooks due after it when the operation returns.
class FakeHostAdapter::Call {
  public:
    Call(FakeHostAdapter& host, std::string name, std::size_t number, bool fails)
        : host_(host), name_(std::move(name)), number_(number), fails_(fails) {}
    ~Call() { host_.afterCallReturned(number_, name_); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool fails() const { return fails_; }

  private:
    FakeHostAdapter& host_;
    std::string name_;
    std::size_t number_;
    bool fails_;
};

FakeHostAdapter::FakeHostAdapter() {
    addProject(1, "Project 1");
}

FakeHostAdapter::Call FakeHostAdapter::enter(const char* name) {
    calls.emplace_back(name);
    return Call(*this, name, calls.size(), failing.contains(name));
}

void FakeHostAdapter::afterCallReturned(std::size_t callNumber, const std::string& name) {
    const std::size_t occurrence = callCount(name);
    for (const Hook& hook : hooks_) {
        const bool due = hook.callNumber != 0 ? hook.callNumber == callNumber
                                              : hook.name == name && hook.occurrence == occurrence;
        if (due) {
            hook.action();
        }
    }
}

std::size_t FakeHostAdapter::callCount(const std::string& name) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

void FakeHostAdapter::afterCall(std::size_t callNumber, std::function<void()> action) {
    hooks_.push_back({callNumber, {}, 0, std::move(action)});
}

void FakeHostAdapter::afterNamedCall(std::string name, std::size_t occurrence,
                                     std::function<void()> action) {
    hooks_.push_back({0, std::move(name), occurrence, std::move(action)});
}

void FakeHostAdapter::switchProjectAfterCall(std::size_t callNumber, std::uint64_t identity) {
    afterCall(callNumber, [this, identity] { switchToProject(identity); });
}

void FakeHostAdapter::raiseGenerationAfterCall(std::size_t callNumber) {
    afterCall(callNumber, [this] { ++generation; });
}

// --- Scene building ---

FakeProject& FakeHostAdapter::addProject(std::uint64_t identity, std::string name) {
    FakeProject created;
    created.identity = identity;
    created.name = std::move(name);
    projects_.push_back(std::move(created));
    if (projects_.size() == 1) {
        activeProject_ = identity;
    }
    return projects_.back();
}

FakeProject& FakeHostAdapter::project(std::uint64_t identity) {
    for (FakeProject& candidate : projects_) {
        if (candidate.identity == identity) {
            return candidate;
        }
    }
    throw std::out_of_range("no such fake project");
}

FakeProject& FakeHostAdapter::activeProject() {
    return project(activeProject_);
}

void FakeHostAdapter::switchToProject(std::uint64_t identity) {
    project(identity);
    activeProject_ = identity;
}

void FakeHostAdapter::addTrack(const std::string& trackGuid, const std::string& trackName) {
    FakeProject& scene = activeProject();
    if (std::find(scene.tracks.begin(), scene.tracks.end(), trackGuid) == scene.tracks.end()) {
        scene.tracks.push_back(trackGuid);
    }
    scene.trackNames[trackGuid] = trackName;
}

void FakeHostAdapter::addTrackIfMissing(const std::string& trackGuid) {
    if (!activeProject().trackNames.contains(trackGuid)) {
        addTrack(trackGuid, trackGuid);
    }
}

void FakeHostAdapter::removeTrack(const std::string& trackGuid) {
    FakeProject& scene = activeProject();
    std::erase(scene.tracks, trackGuid);
    scene.trackNames.erase(trackGuid);
    scene.fx.erase(trackGuid);
    scene.sends.erase(trackGuid);
    std::erase_if(scene.controls, [&](const auto& entry) {
        const TargetIdentity& identity = entry.second.capture.identity;
        return (identity.fxParameter && identity.fxParameter->trackGuid == trackGuid) ||
               identity.trackGuid == trackGuid ||
               (identity.send && identity.send->trackGuid == trackGuid);
    });
}

FakeControl& FakeHostAdapter::addControl(TargetIdentity identity, std::string controlName,
                                         std::string controlDetail) {
    FakeControl created;
    created.capture.identity = std::move(identity);
    created.capture.stableId = stableTargetId(created.capture.identity);
    created.capture.controlName = std::move(controlName);
    created.capture.controlDetail = std::move(controlDetail);
    const std::string id = created.capture.stableId;
    FakeControl& stored = activeProject().controls[id];
    stored = std::move(created);
    return stored;
}

FakeControl& FakeHostAdapter::addTrackControl(TargetKind kind, const std::string& trackGuid,
                                              const std::string& trackName) {
    addTrack(trackGuid, trackName);
    TargetIdentity identity;
    identity.kind = kind;
    identity.trackGuid = trackGuid;
    const std::string name(mixerControlName(kind));
    FakeControl& created = addControl(std::move(identity), name, name);
    created.capture.trackName = trackName;
    return created;
}

FakeControl& FakeHostAdapter::addSendControl(TargetKind kind, const std::string& trackGuid,
                                             const std::string& destinationGuid) {
    addTrackIfMissing(trackGuid);
    std::vector<std::string>& sends = activeProject().sends[trackGuid];
    const auto found = std::find(sends.begin(), sends.end(), destinationGuid);
    const auto slot = static_cast<std::int32_t>(found - sends.begin());
    if (found == sends.end()) {
        sends.push_back(destinationGuid);
    }
    TargetIdentity identity;
    identity.kind = kind;
    identity.send = SendAddress{{trackGuid, destinationGuid, slot}};
    const std::string name(mixerControlName(kind));
    FakeControl& created = addControl(std::move(identity), name, "Send to " + destinationGuid);
    created.capture.trackName = activeProject().trackNames[trackGuid];
    return created;
}

FakeControl& FakeHostAdapter::addFxParameter(const std::string& trackGuid,
                                             const std::string& fxGuid, std::int32_t parameterIndex,
                                             const std::string& parameterName,
                                             const std::string& fxName) {
    addTrackIfMissing(trackGuid);
    std::vector<std::string>& chain = activeProject().fx[trackGuid];
    const auto found = std::find(chain.begin(), chain.end(), fxGuid);
    const auto slot = static_cast<std::int32_t>(found - chain.begin());
    if (found == chain.end()) {
        chain.push_back(fxGuid);
    }
    TargetIdentity identity;
    identity.kind = parameterIndex < 0 ? TargetKind::fxWet : TargetKind::fxParameter;
    identity.fxParameter = FxParameterAddress{trackGuid, fxGuid, parameterIndex < 0 ? -1 : slot,
                                              parameterIndex, kTrackFxChain};
    FakeControl& created =
        addControl(std::move(identity), parameterName, fxName + " / " + parameterName);
    created.capture.trackName = activeProject().trackNames[trackGuid];
    return created;
}

FakeControl& FakeHostAdapter::addFxWet(const std::string& trackGuid, const std::string& fxGuid,
                                       const std::string& fxName) {
    return addFxParameter(trackGuid, fxGuid, -1, "Wet", fxName);
}

FakeControl& FakeHostAdapter::control(const std::string& stableId) {
    return activeProject().controls.at(stableId);
}

FakeControl& FakeHostAdapter::control(const TargetIdentity& identity) {
    return control(stableTargetId(identity));
}

void FakeHostAdapter::userMovesControl(const std::string& stableId, double value) {
    control(stableId).value = value;
}

void FakeHostAdapter::touch(const std::string& stableId) {
    activeProject().touchedId = stableId;
}

FakeControl* FakeHostAdapter::findControl(const TargetIdentity& identity) {
    FakeProject& scene = activeProject();
    const auto found = scene.controls.find(stableTargetId(identity));
    return found == scene.controls.end() ? nullptr : &found->second;
}

// --- Targets and automation ---

bool FakeHostAdapter::trackExists(const std::string& trackGuid) {
    const Call call = enter("trackExists");
    const std::vector<std::string>& tracks = activeProject().tracks;
    return !call.fails() && std::find(tracks.begin(), tracks.end(), trackGuid) != tracks.end();
}

std::optional<std::int32_t> FakeHostAdapter::findFxSlotByGuid(const std::string& trackGuid,
                                                              const std::string& fxGuid) {
    const Call call = enter("findFxSlotByGuid");
    const auto chain = activeProject().fx.find(trackGuid);
    if (call.fails() || chain == activeProject().fx.end()) {
        return std::nullopt;
    }
    const auto found = std::find(chain->second.begin(), chain->second.end(), fxGuid);
    if (found == chain->second.end()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(found - chain->second.begin());
}

bool FakeHostAdapter::fxSlotExists(const std::string& trackGuid, std::int32_t fxSlot) {
    const Call call = enter("fxSlotExists");
    const auto chain = activeProject().fx.find(trackGuid);
    return !call.fails() && chain != activeProject().fx.end() && fxSlot >= 0 &&
           static_cast<std::size_t>(fxSlot) < chain->second.size();
}

std::optional<std::int32_t> FakeHostAdapter::resolveSendSlot(const MixerSendAddress& send) {
    const Call call = enter("resolveSendSlot");
    const auto sends = activeProject().sends.find(send.trackGuid);
    if (call.fails() || sends == activeProject().sends.end()) {
        return std::nullopt;
    }
    if (!send.destinationTrackGuid.empty()) {
        const auto found =
            std::find(sends->second.begin(), sends->second.end(), send.destinationTrackGuid);
        if (found == sends->second.end()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(found - sends->second.begin());
    }
    if (send.sendSlot < 0 || static_cast<std::size_t>(send.sendSlot) >= sends->second.size()) {
        return std::nullopt;
    }
    return send.sendSlot;
}

bool FakeHostAdapter::targetHasAutomation(const TargetIdentity& target) {
    const Call call = enter("targetHasAutomation");
    const FakeControl* found = findControl(target);
    return !call.fails() && found && found->automated;
}

std::int32_t FakeHostAdapter::automationWriteCapability(const TargetIdentity& target) {
    const Call call = enter("automationWriteCapability");
    const FakeControl* found = findControl(target);
    return call.fails() || !found ? 0 : found->automationWriteCapability;
}

std::string FakeHostAdapter::automationWriteUnsupportedReason(const TargetIdentity& target) {
    const Call call = enter("automationWriteUnsupportedReason");
    const FakeControl* found = findControl(target);
    return call.fails() || !found ? std::string() : found->automationUnsupportedReason;
}

// --- Norm Gain stage ---

FakeNormGainStage* FakeHostAdapter::findStage(const NormGainStageIdentity& identity) {
    for (FakeNormGainStage& stage : activeProject().normGainStages) {
        if (sameNormGainStageIdentity(stage.identity, identity)) {
            return &stage;
        }
    }
    return nullptr;
}

NormGainStageDiscovery FakeHostAdapter::discoverNormGainStage() {
    const Call call = enter("discoverNormGainStage");
    const std::vector<FakeNormGainStage>& stages = activeProject().normGainStages;
    if (call.fails()) {
        return {NormGainStageDiscoveryStatus::unavailable, std::nullopt};
    }
    if (stages.empty()) {
        return {};
    }
    if (stages.size() > 1) {
        return {NormGainStageDiscoveryStatus::duplicates, std::nullopt};
    }
    return {NormGainStageDiscoveryStatus::found, stages.front().identity};
}

std::optional<NormGainStageIdentity> FakeHostAdapter::appendNormGainStageToMaster() {
    const Call call = enter("appendNormGainStageToMaster");
    std::vector<FakeNormGainStage>& stages = activeProject().normGainStages;
    if (call.fails() || !stages.empty()) {
        return std::nullopt;
    }
    FakeNormGainStage stage;
    stage.identity.trackKey = "MASTER";
    stage.identity.trackName = "Master";
    stage.identity.fxGuid = "{NORM-GAIN-" + formatInteger(activeProject_) + "}";
    stage.identity.placement = NormGainStagePlacement::master;
    stage.state = {0.0, -60.0, 42.0, true, false};
    stage.insertedByAdapter = true;
    stages.push_back(stage);
    return stage.identity;
}

bool FakeHostAdapter::removeInsertedNormGainStage(const NormGainStageIdentity& identity) {
    const Call call = enter("removeInsertedNormGainStage");
    const FakeNormGainStage* stage = findStage(identity);
    if (call.fails() || !stage || !stage->insertedByAdapter) {
        return false;
    }
    std::erase_if(activeProject().normGainStages, [&](const FakeNormGainStage& candidate) {
        return sameNormGainStageIdentity(candidate.identity, identity);
    });
    return true;
}

std::optional<std::int32_t>
FakeHostAdapter::resolveNormGainStage(const NormGainStageIdentity& identity) {
    const Call call = enter("resolveNormGainStage");
    const FakeNormGainStage* stage = findStage(identity);
    if (call.fails() || !stage) {
        return std::nullopt;
    }
    return stage->identity.fxSlot.value_or(0);
}

std::optional<NormGainStageState>
FakeHostAdapter::readNormGainStageState(const NormGainStageIdentity& identity) {
    const Call call = enter("readNormGainStageState");
    const FakeNormGainStage* stage = findStage(identity);
    if (call.fails() || !stage) {
        return std::nullopt;
    }
    return stage->state;
}

bool FakeHostAdapter::writeStageGain(const char* name, const NormGainStageIdentity& identity,
                                     double gainDb) {
    const Call call = enter(name);
    FakeNormGainStage* stage = findStage(identity);
    if (call.fails() || !stage || !std::isfinite(gainDb)) {
        return false;
    }
    stage->state.gainDb = gainDb;
    return true;
}

bool FakeHostAdapter::writeStageEnabled(const char* name, const NormGainStageIdentity& identity,
                                        bool enabled) {
    const Call call = enter(name);
    FakeNormGainStage* stage = findStage(identity);
    if (call.fails() || !stage) {
        return false;
    }
    stage->state.enabled = enabled;
    return true;
}

bool FakeHostAdapter::setNormGainStageGainDb(const NormGainStageIdentity& identity, double gainDb) {
    return writeStageGain("setNormGainStageGainDb", identity, gainDb);
}

bool FakeHostAdapter::restoreNormGainStageGainAfterTemporaryPreview(
    const NormGainStageIdentity& identity, double gainDb) {
    return writeStageGain("restoreNormGainStageGainAfterTemporaryPreview", identity, gainDb);
}

bool FakeHostAdapter::setNormGainStageEnabled(const NormGainStageIdentity& identity, bool enabled) {
    return writeStageEnabled("setNormGainStageEnabled", identity, enabled);
}

bool FakeHostAdapter::restoreNormGainStageEnabledAfterTemporaryBypass(
    const NormGainStageIdentity& identity, bool enabled) {
    return writeStageEnabled("restoreNormGainStageEnabledAfterTemporaryBypass", identity, enabled);
}

// --- Project ---

std::uint64_t FakeHostAdapter::currentProjectIdentity() {
    const Call call = enter("currentProjectIdentity");
    return activeProject_;
}

std::string FakeHostAdapter::projectDisplayName(std::uint64_t projectIdentity) {
    const Call call = enter("projectDisplayName");
    for (const FakeProject& candidate : projects_) {
        if (candidate.identity == projectIdentity) {
            return candidate.name;
        }
    }
    return {};
}

bool FakeHostAdapter::activateProject(std::uint64_t projectIdentity) {
    const Call call = enter("activateProject");
    const bool known = std::any_of(projects_.begin(), projects_.end(), [&](const FakeProject& p) {
        return p.identity == projectIdentity;
    });
    if (call.fails() || !known) {
        return false;
    }
    activeProject_ = projectIdentity;
    return true;
}

std::string FakeHostAdapter::currentTrackName(const TargetIdentity& target) {
    const Call call = enter("currentTrackName");
    std::string guid;
    if (target.fxParameter) {
        guid = target.fxParameter->trackGuid;
    } else if (target.trackGuid) {
        guid = *target.trackGuid;
    } else if (target.send) {
        guid = target.send->trackGuid;
    }
    const auto found = activeProject().trackNames.find(guid);
    return found == activeProject().trackNames.end() ? std::string() : found->second;
}

void FakeHostAdapter::beginUndoBlock() {
    const Call call = enter("beginUndoBlock");
}

void FakeHostAdapter::endUndoBlock(const std::string& description, bool) {
    const Call call = enter("endUndoBlock");
    undoBlocks.push_back(description);
}

// --- Values ---

std::optional<double> FakeHostAdapter::getTargetValue(const TargetIdentity& target) {
    const Call call = enter("getTargetValue");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    return found->value;
}

std::string FakeHostAdapter::targetValueLabel(const TargetIdentity& target, double value) {
    const Call call = enter("targetValueLabel");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return {};
    }
    return found->label ? found->label(value) : formatDouble(value);
}

TargetSearchCapabilities FakeHostAdapter::targetSearchCapabilities(const TargetIdentity& target) {
    const Call call = enter("targetSearchCapabilities");
    const FakeControl* found = findControl(target);
    return found ? found->capabilities : TargetSearchCapabilities{};
}

std::optional<ResolvedTargetValue>
FakeHostAdapter::resolveTargetSearchValue(const TargetIdentity& target, double value) {
    const Call call = enter("resolveTargetSearchValue");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    double placed = value;
    std::optional<std::int64_t> step;
    if (!found->steps.empty() && std::isfinite(value)) {
        const auto nearest =
            std::min_element(found->steps.begin(), found->steps.end(), [&](double a, double b) {
                return std::abs(a - value) < std::abs(b - value);
            });
        placed = *nearest;
        step = nearest - found->steps.begin();
    }
    std::optional<ResolvedTargetValue> resolved =
        HostAdapter::resolveTargetSearchValue(target, placed);
    if (!resolved) {
        return std::nullopt;
    }
    resolved->stepIdentity = step;
    if (found->decibelScale) {
        resolved->distanceCoordinate = resolved->value > 0.0 ? 20.0 * std::log10(resolved->value)
                                                             : found->capabilities.distanceMinimum;
    }
    return resolved;
}

std::optional<ResolvedTargetValue>
FakeHostAdapter::resolveTargetSearchDistanceCoordinate(const TargetIdentity& target,
                                                       double distance) {
    const Call call = enter("resolveTargetSearchDistanceCoordinate");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    return resolveTargetSearchValue(target, found->decibelScale ? std::pow(10.0, distance / 20.0)
                                                                : distance);
}

std::vector<ResolvedTargetValue>
FakeHostAdapter::reliableDiscreteTargetValues(const TargetIdentity& target) {
    const Call call = enter("reliableDiscreteTargetValues");
    const FakeControl* found = findControl(target);
    std::vector<ResolvedTargetValue> values;
    if (call.fails() || !found) {
        return values;
    }
    const std::vector<double> steps = found->steps;
    for (double step : steps) {
        if (std::optional<ResolvedTargetValue> resolved = resolveTargetSearchValue(target, step)) {
            values.push_back(std::move(*resolved));
        }
    }
    return values;
}

bool FakeHostAdapter::setTargetValue(const TargetIdentity& target, double value) {
    const Call call = enter("setTargetValue");
    FakeControl* found = findControl(target);
    if (call.fails() || !found || !found->writable || !std::isfinite(value)) {
        return false;
    }
    double taken =
        std::clamp(value, found->capabilities.legalMinimum, found->capabilities.legalMaximum);
    if (!found->steps.empty()) {
        taken =
            *std::min_element(found->steps.begin(), found->steps.end(), [&](double a, double b) {
                return std::abs(a - taken) < std::abs(b - taken);
            });
    }
    if (!found->ignoresWrites) {
        found->value = taken;
    }
    writes.push_back({activeProject_, found->capture.stableId, taken});
    return true;
}

bool FakeHostAdapter::applyWinnerValue(const TargetIdentity& target, double value,
                                       AutomationTargetPolicy, const ResolvedListenWindow&) {
    const Call call = enter("applyWinnerValue");
    return !call.fails() && setTargetValue(target, value);
}

// --- Settings ---

template <typename T> T FakeHostAdapter::readSetting(const char* name, const T& setting) {
    const Call call = enter(name);
    return setting;
}

template <typename T> bool FakeHostAdapter::storeSetting(const char* name, T& setting, T value) {
    const Call call = enter(name);
    if (call.fails()) {
        return false;
    }
    setting = value;
    return true;
}

double FakeHostAdapter::listenRenderCapSeconds() {
    return readSetting("listenRenderCapSeconds", settings.listenRenderCapSeconds);
}

std::int32_t FakeHostAdapter::preparationCount(bool further) {
    const Call call = enter("preparationCount");
    return further ? settings.furtherContenders : settings.initialContenders;
}

bool FakeHostAdapter::savePreparationCount(bool further, std::int32_t count) {
    const Call call = enter("savePreparationCount");
    if (call.fails()) {
        return false;
    }
    (further ? settings.furtherContenders : settings.initialContenders) = count;
    return true;
}

bool FakeHostAdapter::auditionDiscardWarningVisible() {
    return readSetting("auditionDiscardWarningVisible", settings.auditionDiscardWarning);
}

bool FakeHostAdapter::saveAuditionDiscardWarningVisible(bool visible) {
    return storeSetting("saveAuditionDiscardWarningVisible", settings.auditionDiscardWarning,
                        visible);
}

bool FakeHostAdapter::saveListenRenderCapSeconds(double seconds) {
    return storeSetting("saveListenRenderCapSeconds", settings.listenRenderCapSeconds, seconds);
}

double FakeHostAdapter::matchFadeDurationSeconds() {
    return readSetting("matchFadeDurationSeconds", settings.matchFadeDurationSeconds);
}

bool FakeHostAdapter::saveMatchFadeDurationSeconds(double seconds) {
    return storeSetting("saveMatchFadeDurationSeconds", settings.matchFadeDurationSeconds, seconds);
}

bool FakeHostAdapter::lowerQualityCandidateRendering() {
    return readSetting("lowerQualityCandidateRendering", settings.lowerQualityCandidateRendering);
}

bool FakeHostAdapter::saveLowerQualityCandidateRendering(bool enabled) {
    return storeSetting("saveLowerQualityCandidateRendering",
                        settings.lowerQualityCandidateRendering, enabled);
}

bool FakeHostAdapter::visualModeEnabled() {
    return readSetting("visualModeEnabled", settings.visualMode);
}

bool FakeHostAdapter::saveVisualModeEnabled(bool enabled) {
    return storeSetting("saveVisualModeEnabled", settings.visualMode, enabled);
}

DecisionConfirmationStyle FakeHostAdapter::decisionConfirmationStyle() {
    return readSetting("decisionConfirmationStyle", settings.decisionConfirmationStyle);
}

bool FakeHostAdapter::saveDecisionConfirmationStyle(DecisionConfirmationStyle style) {
    return storeSetting("saveDecisionConfirmationStyle", settings.decisionConfirmationStyle, style);
}

// --- Media transaction ---

bool FakeHostAdapter::captureCandidateValueRollback(const TargetIdentity& target, double value,
                                                    AutomationTargetPolicy,
                                                    const ResolvedListenWindow&) {
    const Call call = enter("captureCandidateValueRollback");
    return !call.fails() && candidateRollbacks.emplace(stableTargetId(target), value).second;
}

void FakeHostAdapter::discardCandidateValueRollback(const TargetIdentity& target) {
    const Call call = enter("discardCandidateValueRollback");
    candidateRollbacks.erase(stableTargetId(target));
}

bool FakeHostAdapter::restorePendingProjectEdits() {
    const Call call = enter("restorePendingProjectEdits");
    if (call.fails()) {
        return false;
    }
    for (const auto& [id, prior] : candidateRollbacks) {
        const auto found = activeProject().controls.find(id);
        if (found != activeProject().controls.end()) {
            found->second.value = prior;
        }
    }
    candidateRollbacks.clear();
    return true;
}

bool FakeHostAdapter::beginCandidateMediaTransaction() {
    const Call call = enter("beginCandidateMediaTransaction");
    if (call.fails()) {
        return false;
    }
    mediaTransactionOpen = true;
    mediaCheckpoint_ = retainedRenders;
    return true;
}

bool FakeHostAdapter::finishCandidateMediaTransaction(bool commit) {
    const Call call = enter("finishCandidateMediaTransaction");
    if (call.fails() || !mediaTransactionOpen) {
        return false;
    }
    mediaTransactionOpen = false;
    if (!commit) {
        retainedRenders = mediaCheckpoint_;
    }
    ++(commit ? mediaCommits : mediaRollbacks);
    return true;
}

// --- Transport and touched-control capture ---

void FakeHostAdapter::dispatchTransportPlayStop() {
    const Call call = enter("dispatchTransportPlayStop");
    playing = !playing;
}

std::optional<std::string> FakeHostAdapter::currentTouchedTargetStableId() {
    const Call call = enter("currentTouchedTargetStableId");
    if (call.fails()) {
        return std::nullopt;
    }
    return activeProject().touchedId;
}

bool FakeHostAdapter::clearCurrentTouchedTarget() {
    const Call call = enter("clearCurrentTouchedTarget");
    if (call.fails() || !forgetsTouchedTarget) {
        return false;
    }
    activeProject().touchedId.reset();
    return true;
}

std::optional<CapturedTarget> FakeHostAdapter::captureLastTouchedTarget() {
    const Call call = enter("captureLastTouchedTarget");
    const std::optional<std::string>& touched = activeProject().touchedId;
    if (call.fails() || !touched) {
        return std::nullopt;
    }
    const auto found = activeProject().controls.find(*touched);
    if (found == activeProject().controls.end() ||
        isMixerKind(found->second.capture.identity.kind) ||
        !canCaptureTarget(found->second.capture.identity)) {
        return std::nullopt;
    }
    return found->second.capture;
}

bool FakeHostAdapter::beginNativeMixerTargetWatch() {
    const Call call = enter("beginNativeMixerTargetWatch");
    mixerWatch_.clear();
    if (call.fails()) {
        return false;
    }
    for (const auto& [id, candidate] : activeProject().controls) {
        if (isMixerKind(candidate.capture.identity.kind) && candidate.value) {
            mixerWatch_[id] = *candidate.value;
        }
    }
    return !mixerWatch_.empty();
}

std::optional<CapturedTarget> FakeHostAdapter::captureChangedNativeMixerTarget() {
    const Call call = enter("captureChangedNativeMixerTarget");
    if (call.fails()) {
        return std::nullopt;
    }
    for (auto& [id, watched] : mixerWatch_) {
        const auto found = activeProject().controls.find(id);
        if (found == activeProject().controls.end() || !found->second.value) {
            continue;
        }
        if (std::abs(*found->second.value - watched) > kMixerWatchTolerance) {
            watched = *found->second.value;
            return found->second.capture;
        }
    }
    return std::nullopt;
}

// --- Persistence ---

AdjustTargetList FakeHostAdapter::loadAdjustTargets() {
    const Call call = enter("loadAdjustTargets");
    if (call.fails() || !activeProject().storedTargets) {
        return {};
    }
    return *activeProject().storedTargets;
}

VoteHistogramMap FakeHostAdapter::loadVoteHistograms() {
    const Call call = enter("loadVoteHistograms");
    return call.fails() ? VoteHistogramMap() : activeProject().histograms;
}

bool FakeHostAdapter::saveVoteHistograms(const VoteHistogramMap& histograms) {
    const Call call = enter("saveVoteHistograms");
    if (call.fails()) {
        return false;
    }
    activeProject().histograms = histograms;
    return true;
}

bool FakeHostAdapter::saveAdjustTargets(const AdjustTargetList& list) {
    const Call call = enter("saveAdjustTargets");
    if (call.fails()) {
        return false;
    }
    activeProject().storedTargets = list;
    ++activeProject().targetSaves;
    return true;
}

CandidateAppliedGainRequest FakeHostAdapter::loadOptimizerLevelTarget() {
    const Call call = enter("loadOptimizerLevelTarget");
    return call.fails() ? CandidateAppliedGainRequest() : activeProject().levelTarget;
}

bool FakeHostAdapter::saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) {
    const Call call = enter("saveOptimizerLevelTarget");
    if (call.fails()) {
        return false;
    }
    activeProject().levelTarget = levelTarget;
    return true;
}

// --- Audition ---

bool FakeHostAdapter::applyAuditionRoutingHandoff(const ResolvedListenWindow&) {
    const Call call = enter("applyAuditionRoutingHandoff");
    if (call.fails()) {
        return false;
    }
    routingHandoffActive = true;
    return true;
}

bool FakeHostAdapter::restoreAuditionRoutingHandoff() {
    const Call call = enter("restoreAuditionRoutingHandoff");
    if (call.fails()) {
        return false;
    }
    routingHandoffActive = false;
    return true;
}

bool FakeHostAdapter::auditionRoutingHandoffActive() {
    const Call call = enter("auditionRoutingHandoffActive");
    return routingHandoffActive;
}

bool FakeHostAdapter::selectAuditionCandidate(ProbeCandidateSide side) {
    const Call call = enter("selectAuditionCandidate");
    if (call.fails()) {
        return false;
    }
    selectedSide = side;
    return true;
}

bool FakeHostAdapter::setAuditionCandidateGainScale(ProbeCandidateSide side, double scale) {
    const Call call = enter("setAuditionCandidateGainScale");
    if (call.fails()) {
        return false;
    }
    gainScales[side] = scale;
    return true;
}

// --- Rendering and retained media ---

bool FakeHostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                            const ResolvedListenWindow&) {
    const Call call = enter("renderProbeCandidates");
    renderRequests.push_back(candidates);
    return !call.fails() && renderSucceeds;
}

CandidateRenderBatchResult FakeHostAdapter::renderPreparedCandidateBatch(
    const std::vector<std::uint64_t>& handles, const LiveCandidateValueLists& candidates,
    RenderBaselineMode mode, const CandidateAppliedGainRequest& levelTarget,
    const ResolvedListenWindow& window) {
    const Call call = enter("renderPreparedCandidateBatch");
    if (call.fails()) {
        return {};
    }
    if (batchScript) {
        renderRequests.push_back(candidates);
        return batchScript(handles, candidates, mode);
    }
    return HostAdapter::renderPreparedCandidateBatch(handles, candidates, mode, levelTarget,
                                                     window);
}

void FakeHostAdapter::renderEachHandle() {
    batchScript = [this](const std::vector<std::uint64_t>& handles,
                         const LiveCandidateValueLists& candidates, RenderBaselineMode mode) {
        CandidateRenderBatchResult result;
        result.accepted = handles.size() == candidates.size();
        result.rendered = result.accepted && renderSucceeds;
        renderModes.push_back(mode);
        renderedBatches.push_back(handles);
        if (!result.rendered) {
            return result;
        }
        for (std::uint64_t handle : handles) {
            const bool fails = failingRenderHandles.contains(handle);
            result.outcomes.push_back({handle,
                                       fails ? kCandidateRenderFailed : kCandidateRenderSucceeded,
                                       fails ? std::nullopt : renderGain,
                                       {}});
            if (!fails) {
                retainedRenders.insert(handle);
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
    std::erase_if(retainedRenders, [&](std::uint64_t handle) {
        return std::find(handles.begin(), handles.end(), handle) == handles.end();
    });
    return true;
}

bool FakeHostAdapter::loadAuditionCandidatePair(std::int32_t first, std::int32_t second) {
    const Call call = enter("loadAuditionCandidatePair");
    if (call.fails()) {
        return false;
    }
    loadedPair = std::make_pair(first, second);
    return true;
}

std::optional<CandidateAppliedGain>
FakeHostAdapter::retainedRenderedCandidateAppliedGain(std::int32_t candidate) {
    const Call call = enter("retainedRenderedCandidateAppliedGain");
    if (call.fails() || candidate < 0 ||
        static_cast<std::size_t>(candidate) >= retainedGains.size()) {
        return std::nullopt;
    }
    return retainedGains[static_cast<std::size_t>(candidate)];
}

bool FakeHostAdapter::clearAuditionRenderMedia() {
    const Call call = enter("clearAuditionRenderMedia");
    if (call.fails()) {
        return false;
    }
    retainedGains.clear();
    retainedRenders.clear();
    loadedPair.reset();
    return true;
}

} // namespace tonvik::fake
