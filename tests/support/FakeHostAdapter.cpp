/*
 * Keeps the scene and the call log of a host that runs without REAPER: several projects, one of
 * them active, with tracks, FX chains, sends and controls. A host call goes through enter, which
 * logs it and decides whether it is refused; afterCallReturned then runs the hooks due at that
 * point, and these can switch the project or raise the generation. The scene builders work on the
 * active project, so switching first decides where a track or control lands. Projects are looked
 * up by identity, and a closed one stays in the list but is no longer found.
 */
#include "tests/support/FakeHostAdapter.h"

#include "model/TargetIdentity.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace tonvik::fake {

namespace {

std::string_view mixerControlName(TargetKind kind) {
    switch (kind) {
    case TargetKind::trackVolume:
    case TargetKind::sendVolume:
        return "Volume";
    case TargetKind::trackPan:
    case TargetKind::sendPan:
        return "Pan";
    // Every kind not listed above is named "Phase", so a new mixer kind needs its own case here.
    default:
        return "Phase";
    }
}

} // namespace

// The first project added becomes the active one, so the scene builders can be used straight after
// construction.
FakeHostAdapter::FakeHostAdapter() {
    addProject(1, "Project 1");
}

// Refuses a call when the active project or the generation differs from what was last checked
// within the running operation. With nothing checked yet, nothing is refused. Outside an operation
// the remembered check is dropped, so it cannot leak into the next one.
bool FakeHostAdapter::guardRefuses(const char* name) {
    if (operationDepth <= 0) {
        checkedProject_.reset(); // the caller's section has ended
        return false;
    }
    // The name is looked up only once the ground has moved: nearly every call is guarded.
    return checkedProject_ &&
           (checkedProject_->project != activeProject_ ||
            checkedProject_->generation != generation) &&
           !isUnguardedOperation(name);
}

FakeHostAdapter::Call FakeHostAdapter::enter(const char* name) {
    // A small cache indexed by the name's address, so that a repeated call skips the set look-up.
    // Only the pointer is compared, so a name's text must not change while its address stays in
    // use, as holds for string literals. Two names sharing a slot merely replace each other and go
    // through the set again.
    const char*& recent =
        recentNames_[(reinterpret_cast<std::uintptr_t>(name) >> 3U) % recentNames_.size()];
    if (recent != name) {
        if (!checkedNames_.contains(name)) {
            requireLoggedOperation(name);
            checkedNames_.insert(name);
        }
        recent = name;
    }
    const bool refused = (!failing.empty() && failing.contains(name)) || guardRefuses(name);
    // Without logging the call has number 0, so failures set by call number do not apply; failures
    // by name and the guard still do.
    if (!logCalls) {
        return Call(*this, name, 0, refused);
    }
    calls.emplace_back(name);
    // Taken after the append, so numbers start at 1. Refused calls are logged and counted too.
    const std::size_t number = calls.size();
    return Call(*this, name, number, refused || failingCalls_.contains(number));
}

void FakeHostAdapter::afterCallReturned(std::size_t callNumber, const char* name) {
    // Counted only when a hook by name asks, so that long call logs stay cheap.
    std::optional<std::size_t> occurrence;
    // Counts the log at most once per returned call, however many hooks ask for a name.
    const auto occurrenceNow = [&] {
        if (!occurrence) {
            occurrence = callCount(name);
        }
        return *occurrence;
    };
    for (const Hook& hook : hooks_) {
        // A hook with call number 0 goes by name. With the log "a", "b", "a", the return of the
        // second "a" gives a count of 2, so a hook on occurrence 2 of "a" runs and one on
        // occurrence 1 does not.
        const bool due = hook.callNumber != 0
                             ? hook.callNumber == callNumber
                             : hook.name == name && hook.occurrence == occurrenceNow();
        if (due) {
            hook.action();
        }
    }
}

std::size_t FakeHostAdapter::callCount(const std::string& name) const {
    // A name that is not in the log would simply count as 0, so the name is checked before
    // counting.
    requireLoggedOperation(name);
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

// The call number must be 1 or more, since 0 marks a hook that goes by name.
void FakeHostAdapter::afterCall(std::size_t callNumber, std::function<void()> action) {
    hooks_.push_back({callNumber, {}, 0, std::move(action)});
}

void FakeHostAdapter::afterNamedCall(std::string name, std::size_t occurrence,
                                     std::function<void()> action) {
    requireLoggedOperation(name);
    hooks_.push_back({0, std::move(name), occurrence, std::move(action)});
}

// The identity is looked up when the hook runs, so the project may be added after this call; if it
// is not open by then, the switch throws.
void FakeHostAdapter::switchProjectAfterCall(std::size_t callNumber, std::uint64_t identity) {
    afterCall(callNumber, [this, identity] { switchToProject(identity); });
}

void FakeHostAdapter::raiseGenerationAfterCall(std::size_t callNumber) {
    afterCall(callNumber, [this] { ++generation; });
}

// --- Scene building ---

// Two tabs never share an identity: a second would be shadowed by the first, and every check of
// "the other project" would look at the wrong one.
void FakeHostAdapter::refuseKnownIdentity(std::uint64_t identity) const {
    for (const FakeProject& known : projects_) {
        // The identity of a closed project may be used again, because look-ups pass over closed
        // ones too.
        if (known.closed) {
            continue;
        }
        if (known.identity == identity) {
            throw std::logic_error("a fake project with this identity exists already");
        }
    }
}

FakeProject& FakeHostAdapter::addProject(std::uint64_t identity, std::string name) {
    refuseKnownIdentity(identity);
    FakeProject created;
    created.identity = identity;
    created.name = std::move(name);
    projects_.push_back(std::move(created));
    if (projects_.size() == 1) {
        activeProject_ = identity;
    }
    return projects_.back();
}

// Copies the active project, so the twin has the same tracks and stable ids but values of its own.
// The active project stays active. Copying the control map leaves its remembered look-ups behind,
// so the twin's look-ups cannot reach the original's controls.
FakeProject& FakeHostAdapter::addTwinProject(std::uint64_t identity, std::string name) {
    refuseKnownIdentity(identity);
    FakeProject twin = activeProject();
    twin.identity = identity;
    twin.name = std::move(name);
    // Nothing stored or undone in it yet.
    twin.storedTargetsText.reset();
    twin.targetSaves = 0;
    twin.storedHistogramsText.clear();
    twin.openWinnerUndo.reset();
    twin.winnerUndo.clear();
    // Values no write of a test lands on by chance.
    double own = 0.0123;
    // The controls get 0.0123, 0.0434, 0.0745 and so on in stable id order, and the stages go on
    // from there: after two controls the first stage has a gain of -0.0745 and the next -0.5745.
    for (auto& [id, control] : twin.controls) {
        control.value = own;
        own += 0.0311;
    }
    for (FakeNormGainStage& stage : twin.normGainStages) {
        stage.state.gainDb = -own;
        own += 0.5;
    }
    projects_.push_back(std::move(twin));
    return projects_.back();
}

// A copy of the values a command could change, so that a test can compare a project before and
// after it.
FakeHostAdapter::ProjectValues FakeHostAdapter::projectValues(std::uint64_t identity) {
    ProjectValues values;
    const FakeProject& scene = project(identity);
    for (const auto& [id, control] : scene.controls) {
        values.controls[id] = control.value;
    }
    for (const FakeNormGainStage& stage : scene.normGainStages) {
        values.stages.emplace_back(stage.state.gainDb, stage.state.enabled);
    }
    values.storedTargetsText = scene.storedTargetsText;
    values.storedHistogramsText = scene.storedHistogramsText;
    return values;
}

// GoogleTest finds this by argument-dependent look-up and prints the values in readable form when
// a comparison fails.
void PrintTo(const FakeHostAdapter::ProjectValues& values, std::ostream* out) {
    for (const auto& [id, value] : values.controls) {
        *out << id << "=" << (value ? std::to_string(*value) : "none") << " ";
    }
    for (const auto& [gain, enabled] : values.stages) {
        *out << "stage=" << gain << (enabled ? "" : " bypassed") << " ";
    }
    *out << "targets text=" << (values.storedTargetsText ? *values.storedTargetsText : "none")
         << " histograms text=" << values.storedHistogramsText << " ";
}

// Throws when no open project has the identity, and the callers below rely on that as their check.
FakeProject& FakeHostAdapter::project(std::uint64_t identity) {
    for (FakeProject& candidate : projects_) {
        if (candidate.identity == identity && !candidate.closed) {
            return candidate;
        }
    }
    throw std::out_of_range("no such fake project");
}

FakeProject& FakeHostAdapter::activeProject() {
    return project(activeProject_);
}

void FakeHostAdapter::switchToProject(std::uint64_t identity) {
    // Called for its throw alone: an unknown identity leaves the active project as it was.
    project(identity);
    activeProject_ = identity;
}

void FakeHostAdapter::closeProject(std::uint64_t identity, std::uint64_t nextActive) {
    // Both identities are checked before anything changes. The next project must be a different
    // one, or the active identity would name a closed project.
    project(nextActive);
    project(identity).closed = true;
    activeProject_ = nextActive;
}

// Adding a known track again keeps its place in the order and only replaces its name.
void FakeHostAdapter::addTrack(const std::string& trackGuid, const std::string& trackName) {
    FakeProject& scene = activeProject();
    if (std::find(scene.tracks.begin(), scene.tracks.end(), trackGuid) == scene.tracks.end()) {
        scene.tracks.push_back(trackGuid);
    }
    scene.trackNames[trackGuid] = trackName;
}

void FakeHostAdapter::addTrackIfMissing(const std::string& trackGuid) {
    if (!activeProject().trackNames.contains(trackGuid)) {
        // The GUID stands in as the name; a track that already has a name keeps it.
        addTrack(trackGuid, trackGuid);
    }
}

void FakeHostAdapter::removeTrack(const std::string& trackGuid) {
    FakeProject& scene = activeProject();
    std::erase(scene.tracks, trackGuid);
    scene.trackNames.erase(trackGuid);
    scene.fx.erase(trackGuid);
    scene.sends.erase(trackGuid);
    std::erase_if(scene.fxInstances,
                  [&](const FakeFxInstance& fx) { return fx.reference.trackGuid == trackGuid; });
    // A control can belong to the track in three ways: as an FX parameter, as a mixer control or
    // as a send leaving it. Sends from other tracks into this one stay.
    scene.controls.eraseIf([&](const auto& entry) {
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
    // Copied out first, because the control that holds the id is moved into the map below.
    const std::string id = created.capture.stableId;
    // Adding the same identity again resets the whole control, its value included, but in the same
    // map node, so pointers to it stay good.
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
    // Worked out before the append, which could invalidate the iterator. With destinations A and
    // B, B gives slot 1, while a new C gives slot 2 and is then appended; volume and pan of one
    // send therefore share a slot.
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
    // A negative parameter index means the wet control, which carries slot -1 instead of a chain
    // position, though its FX still joins the chain. For a chain holding only F1, parameter 3 of a
    // new F2 gets slot 1.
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

// Throws when the active project has no such control, whereas findControl returns null.
FakeControl& FakeHostAdapter::control(const TargetIdentity& identity) {
    return control(stableTargetId(identity));
}

void FakeHostAdapter::userMovesControl(const std::string& stableId, double value) {
    // Written straight into the scene, so the move is not logged, runs no hooks and leaves the
    // generation alone.
    control(stableId).value = value;
}

void FakeHostAdapter::touch(const std::string& stableId) {
    activeProject().touchedId = stableId;
}

// The pointer stays good until the control is taken out of the map, as removeTrack does.
FakeControl* FakeHostAdapter::findControl(const TargetIdentity& identity) {
    return activeProject().controls.find(identity);
}

} // namespace tonvik::fake
