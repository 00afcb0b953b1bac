#pragma once

// Finding an FX instance of the presets again, and reading its plug-in's identity.

#include "model/FxInstance.h"
#include "reaper/ReaperExtensionApi.h"

#include <optional>

namespace tonvik {

class NativeOperation;

struct ResolvedFxInstance {
    MediaTrack* track = nullptr;
    int fx = -1;
};

// The instance by its track key and FX GUID (the stored index is not used): on the master
// exactly when the reference says so, neither a container nor a Norm Gain stage.
std::optional<ResolvedFxInstance> resolveFxPresetInstance(const NativeOperation& operation,
                                                          const FxInstanceReference& reference);

// REAPER's "fx_ident" (which must be there) and the plug-in's name, else the FX's display
// name; the vendor is left empty and the product name is the display name.
std::optional<FxPluginIdentity> readFxPluginIdentity(const NativeOperation& operation,
                                                     MediaTrack* track, int fx);

// Whether REAPER reports the FX as a container.
bool isFxContainer(const reaper_plugin_info_t& api, MediaTrack* track, int fx);

} // namespace tonvik
