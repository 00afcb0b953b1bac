#pragma once

// Finding the Norm Gain stage again from its saved identity, and reading and writing its
// state. Each function runs under the caller's guard and fails when it is lost.

#include "model/NormGainStage.h"
#include "reaper/ReaperExtensionApi.h"

#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;
class NativeOperation;

// Valid only during the operation that found it.
struct ResolvedNormGainStage {
    MediaTrack* track = nullptr;
    int fx = -1;
};

// The FX's GUID text; empty when it cannot be read.
std::string fxGuidText(const NativeOperation& operation, MediaTrack* track, int fx);

// The stage the identity names, without a discovery, so that a stage can be put back while
// another one is present: the track by its key, the FX by its GUID (or slot, for a stage
// found by slot), recognised the same way as when it was saved.
std::optional<ResolvedNormGainStage>
resolvedNormGainStageBySavedIdentity(const NativeOperation& operation,
                                     const NormGainStageIdentity& stage);
// The same, only while a fresh discovery still finds exactly this one stage.
std::optional<ResolvedNormGainStage> revalidatedNormGainStage(const NativeOperation& operation,
                                                              HostAdapter& adapter,
                                                              const NormGainStageIdentity& stage);

// The gain, its range and the enabled state; none for an instance whose variant is unknown
// or whose gain cannot be read.
std::optional<NormGainStageState>
readResolvedNormGainStageState(const NativeOperation& operation,
                               const ResolvedNormGainStage& stage);
// Writes the gain: into the static stage's serialised state through its track chunk, or into
// the legacy stage's parameter 0. True when REAPER took it.
bool writeResolvedNormGain(const NativeOperation& operation, const ResolvedNormGainStage& stage,
                           double gainDb);

} // namespace tonvik
