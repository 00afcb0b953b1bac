#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <string>
#include <string_view>

namespace tonvik {

class HostAdapter;
class NativeOperation;

struct NormGainStageMatch {
    bool matched = false;
    bool recognisedByName = false; // by the display name rather than by the JSFX file
};

// The path's file name, ASCII lower-cased.
std::string normalizedFxIdentBasename(std::string_view path);

// Whether the FX is one of our Norm Gain instances: by its JSFX file, else by a display name
// containing "tonvik norm gain". readable tells whether anything about the FX could be read.
// With a guard, a failed check between the reads gives no match.
NormGainStageMatch normGainStageMatch(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                                      bool* readable, const NativeOperation* guard);
// The same for an FX of a take.
NormGainStageMatch takeNormGainStageMatch(const reaper_plugin_info_t& api, MediaItem_Take* take,
                                          int fx, bool* readable, const NativeOperation* guard);

// The Norm Gain stage is never an adjust target.
bool isResolvedOrdinaryNormGainFxTarget(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                                        HostAdapter* adapter);

// Which Norm Gain JSFX the FX is, by its file: the static stage keeps its gain in its
// serialised state, the legacy stage in parameter 0. An instance known only by its name, or
// whose file cannot be read, is neither, and its state can be neither read nor written.
enum class NormGainStageVariant {
    none,
    staticStage,
    legacy,
};
NormGainStageVariant normGainStageVariant(const NativeOperation& operation, MediaTrack* track,
                                          int fx);

} // namespace tonvik
