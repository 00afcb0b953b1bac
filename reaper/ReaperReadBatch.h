#pragma once

// What a batch of pure reads learned once: the project's master track and change count, which
// every lookup stands under, and answers the batch's reads already had of a track or a control.
// Pure reads on REAPER's UI thread edit nothing, so within the batch each holds for the
// project, the adapter's generation and the function set it was read under.

#include "model/TargetIdentity.h"
#include "reaper/ReaperExtensionApi.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperLookupCache.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tonvik {

struct ReaperFxParameterSteps {
    double step = 0.0;
    bool toggle = false;

    // A plug-in may report a step that is zero, negative, infinite or not a number.
    bool stepped() const { return toggle || (step > 0.0 && std::isfinite(step)); }
};

struct ReaperReadBatch {
    // The key of the batch's first lookup in the project; its count of doubts is not kept,
    // since that moves with the lookups of the batch.
    ReaperLookupKey key;

    // The last FX control looked up, and what it resolved to.
    struct Control {
        TargetKind kind = TargetKind::fxParameter;
        FxParameterAddress address;
        std::optional<ResolvedFxTargetParameter> answer;
    };
    std::optional<Control> control;
    std::unordered_map<MediaTrack*, bool> auditionTracks;
    std::unordered_map<MediaTrack*, std::string> trackNames;
    // Each FX's type, empty where REAPER could not say.
    std::map<std::pair<MediaTrack*, int>, std::string> fxTypes;
    // The last target's automation, asked for again by the reads of its row.
    std::optional<std::pair<TargetIdentity, bool>> automation;
    // The last control's steps; none inside when REAPER could not say.
    std::optional<
        std::pair<std::tuple<MediaTrack*, int, int>, std::optional<ReaperFxParameterSteps>>>
        steps;
};

} // namespace tonvik
