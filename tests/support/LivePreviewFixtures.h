#pragma once

// A small project for the tests that write values live (live apply, Candidate Preview, the run
// engine): FX parameters on one track, an optional Norm Gain stage on the master, and a second
// project to switch to.

#include "model/LiveCandidateValue.h"
#include "model/NormGainStage.h"
#include "model/TargetIdentity.h"

#include "tests/support/FakeHostAdapter.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tonvik::fixture {

inline NormGainStageIdentity masterNormGainStage() {
    NormGainStageIdentity stage;
    stage.trackKey = "MASTER";
    stage.trackName = "Master";
    stage.fxGuid = "{NORM-GAIN}";
    stage.placement = NormGainStagePlacement::master;
    return stage;
}

struct LivePreviewScene {
    static constexpr std::uint64_t kOtherProject = 2;

    fake::FakeHostAdapter host;
    std::vector<fake::FakeControl*> controls;

    explicit LivePreviewScene(const std::vector<double>& startValues = {0.2, 0.3, 0.4}) {
        for (std::size_t k = 0; k < startValues.size(); ++k) {
            // Appended rather than "P" + text, which GCC 12 misreads at -O2 (-Wrestrict).
            std::string name = "P";
            name += std::to_string(k);
            fake::FakeControl& control =
                host.addFxParameter("T", "F", static_cast<std::int32_t>(k), name, "EQ");
            control.value = startValues[k];
            controls.push_back(&control);
        }
        host.addProject(kOtherProject, "Other");
    }

    // The stage on the master, gain range -24 to 24 dB.
    fake::FakeNormGainStage& addStage(double gainDb = 0.0) {
        host.activeProject().normGainStages.push_back(
            {masterNormGainStage(), {gainDb, -24.0, 24.0, true, false}, false});
        return host.activeProject().normGainStages.back();
    }
    void deleteStage() { host.activeProject().normGainStages.clear(); }
    double stageGain() { return host.activeProject().normGainStages.at(0).state.gainDb; }

    const TargetIdentity& target(std::size_t k) const { return controls[k]->capture.identity; }
    const std::string& id(std::size_t k) const { return controls[k]->capture.stableId; }
    double value(std::size_t k) const { return controls[k]->value.value_or(-1.0); }

    // Values for the first targets, in order.
    std::vector<LiveCandidateValue>
    values(const std::vector<double>& hostValues,
           AutomationTargetPolicy policy = AutomationTargetPolicy::excludeAutomated) const {
        std::vector<LiveCandidateValue> live;
        for (std::size_t k = 0; k < hostValues.size(); ++k) {
            live.push_back({target(k), hostValues[k], policy});
        }
        return live;
    }

    // Whether any write reached the target since the log was last cleared.
    bool written(std::size_t k) const {
        for (const fake::FakeWrite& write : host.writes) {
            if (write.stableId == id(k)) {
                return true;
            }
        }
        return false;
    }
};

} // namespace tonvik::fixture
