/*
 * Models the Norm Gain stage on the master: finding it, adding and removing it, and changing its
 * gain and enabled flag. The stages are kept in the active project, and each call finds its stage
 * again by identity, so a caller holding the identity of a removed stage gets a failure. Paired
 * set and restore calls share one writer but enter under their own names. Around a temporary
 * bypass, recordNormGainStageBypass keeps the earlier flag and the matching restore clears that
 * record.
 */
#include "tests/support/FakeHostAdapter.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>

namespace tonvik::fake {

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
    // Negative counts are raised to 0 before the cast; -1 turned straight into an unsigned size
    // would be a huge number and report duplicates.
    const std::size_t nested =
        static_cast<std::size_t>(std::max(activeProject().nestedNormGainStages, 0));
    if (call.fails()) {
        return {NormGainStageDiscoveryStatus::unavailable, std::nullopt};
    }
    // Top-level and nested stages are counted together, so one of each is already a duplicate, as
    // are two nested ones. Only a single nested stage with none beside it gets past this to
    // nestedOnly.
    if (stages.size() + nested > 1) {
        return {NormGainStageDiscoveryStatus::duplicates, std::nullopt};
    }
    if (nested > 0) {
        return {NormGainStageDiscoveryStatus::nestedOnly, std::nullopt};
    }
    if (stages.empty()) {
        return {};
    }
    return {NormGainStageDiscoveryStatus::found, stages.front().identity};
}

std::optional<NormGainStageIdentity> FakeHostAdapter::appendNormGainStageToMaster() {
    const Call call = enter("appendNormGainStageToMaster");
    std::vector<FakeNormGainStage>& stages = activeProject().normGainStages;
    // Refuses when the project already lists a stage, so this call cannot be what creates a second
    // one.
    if (call.fails() || !stages.empty()) {
        return std::nullopt;
    }
    FakeNormGainStage stage;
    stage.identity.trackKey = "MASTER";
    stage.identity.trackName = "Master";
    // The project's number is part of the GUID, so stages added in two projects differ: with
    // activeProject_ at 1 the GUID is {NORM-GAIN-1}.
    stage.identity.fxGuid = "{NORM-GAIN-" + formatInteger(activeProject_) + "}";
    stage.identity.placement = NormGainStagePlacement::master;
    stage.state = {0.0, -60.0, 42.0, true, false};
    // This mark is what removeInsertedNormGainStage asks for. A stage without it, such as one a
    // test has put there unmarked, cannot be removed through the adapter.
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
    // stage points into this container, so it must not be used once the erase has run.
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
    // A stage without a slot answers 0, which is still a found stage; one that is gone answers
    // nullopt.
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
    // The public method passes its own name, so a test can make the set fail while the restore
    // works, or the other way round. The wrappers must not call enter themselves, or one request
    // would enter twice.
    const Call call = enter(name);
    FakeNormGainStage* stage = findStage(identity);
    // Infinity and NaN are refused here, before they can reach the stored gain.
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
    // The flag has to be written first. If that fails the record stays, and the earlier flag is
    // still known for another try.
    if (!writeStageEnabled("restoreNormGainStageEnabledAfterTemporaryBypass", identity, enabled)) {
        return false;
    }
    // As the project's record: it goes once its stage is back.
    std::optional<std::pair<NormGainStageIdentity, bool>>& record =
        activeProject().normGainBypassRecord;
    // A record made for a different stage is left for that stage's own restore.
    if (record && sameNormGainStageIdentity(record->first, identity)) {
        record.reset();
    }
    return true;
}

bool FakeHostAdapter::recordNormGainStageBypass(const NormGainStageIdentity& identity,
                                                bool enabled) {
    const Call call = enter("recordNormGainStageBypass");
    std::optional<std::pair<NormGainStageIdentity, bool>>& record =
        activeProject().normGainBypassRecord;
    // Only one record is held at a time. If true is recorded and the stage is then bypassed, a
    // second call with false is refused, so the true needed for the restore is not lost.
    if (call.fails() || record) {
        return false;
    }
    record.emplace(identity, enabled);
    return true;
}

} // namespace tonvik::fake
