#pragma once

#include "model/NormGainStage.h"
#include "model/TargetIdentity.h"

#include <optional>
#include <vector>

namespace tonvik {

// What a live preview must give back: each target it wrote with the user's value from before,
// and the Norm Gain stage's gain from before when the preview set it.
struct LivePreviewRestoreRecord {
    struct Target {
        TargetIdentity target;
        double value = 0.0;
    };
    struct NormGain {
        NormGainStageIdentity stage; // the track name is not kept
        double gainDb = 0.0;
    };
    std::vector<Target> targets;
    std::optional<NormGain> normGain;
};

} // namespace tonvik
