#pragma once

// The run engine's small project: four FX parameters and an optional Norm Gain stage in the
// source project, a second project whose master carries a stage of the same identity, so a
// write that lands in the wrong tab shows there, and a Listen window from 2 to 6 seconds.

#include "model/ListenWindow.h"
#include "model/NormGainStage.h"

#include "tests/support/FakeHostAdapter.h"
#include "tests/support/LivePreviewFixtures.h"
#include "tests/support/ModelFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik::fixture {

inline constexpr std::uint64_t kSourceProject = 1;
inline constexpr std::uint64_t kOtherProject = LivePreviewScene::kOtherProject;

inline const std::vector<double> kUserValues = {0.2, 0.3, 0.4, 0.5};

struct RunScene : LivePreviewScene {
    ResolvedListenWindow window{ListenWindowSource::timeSelection, 2.0, 6.0, 2.0, 6.0, 8.0, false};

    RunScene() : LivePreviewScene(kUserValues) {
        host.project(kOtherProject)
            .normGainStages.push_back(
                {masterNormGainStage(), {-7.0, -24.0, 24.0, true, false}, false});
    }

    fake::FakeNormGainStage& stage() { return host.project(kSourceProject).normGainStages.at(0); }
    const fake::FakeNormGainStage& otherStage() {
        return host.project(kOtherProject).normGainStages.at(0);
    }
    // The other project as the scene built it: no write, no stage change has reached it.
    bool otherProjectUntouched() {
        for (const fake::FakeWrite& write : host.writes) {
            if (write.project != kSourceProject) {
                return false;
            }
        }
        const std::vector<fake::FakeNormGainStage>& stages =
            host.project(kOtherProject).normGainStages;
        return stages.size() == 1 && stages[0].state.gainDb == -7.0 && stages[0].state.enabled;
    }
    // The source project's values, read in the source project whatever tab is active.
    std::vector<double> sourceValues() {
        std::vector<double> values;
        for (const fake::FakeControl* control : controls) {
            values.push_back(control->value.value_or(-1.0));
        }
        return values;
    }
};

} // namespace tonvik::fixture
