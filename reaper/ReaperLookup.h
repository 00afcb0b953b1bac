#pragma once

// Finding REAPER objects again from the identities' text GUIDs, with slot fall-backs. Every
// function runs its own guard and gives none when the project moved under it.

#include "model/TargetIdentity.h"
#include "reaper/ReaperExtensionApi.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;
class ReaperHostAdapter;

// Tells a ReaperHostAdapter that a lookup could not settle its answer, unless the lookup
// settles it: found, or proven absent (every candidate read and none matched). Any return
// before settling counts as unsure.
class LookupCertainty {
  public:
    explicit LookupCertainty(ReaperHostAdapter* adapter) : adapter_(adapter) {}
    ~LookupCertainty();
    LookupCertainty(const LookupCertainty&) = delete;
    LookupCertainty& operator=(const LookupCertainty&) = delete;

    // Something that might have matched could not be read.
    void doubt() { doubted_ = true; }
    void settle() { settled_ = true; }
    // Not found: absent for sure only when nothing was doubted.
    void settleUnlessDoubted() { settled_ = !doubted_; }

  private:
    ReaperHostAdapter* adapter_;
    bool doubted_ = false;
    bool settled_ = false;
};

// The master for "MASTER" or its GUID text, else the track with that GUID text. With a
// ReaperHostAdapter the track's index is cached per project.
MediaTrack* findTrackByGuid(const reaper_plugin_info_t& api, const std::string& guid,
                            HostAdapter* adapter);
// The FX index in the track's ordinary chain of the FX with that GUID text.
std::optional<int> findTrackFxSlotByGuid(const reaper_plugin_info_t& api,
                                         const std::string& trackGuid, const std::string& fxGuid,
                                         HostAdapter* adapter);
// The destination GUID wins and must name exactly one send; without it, the slot.
std::optional<std::int32_t> resolveSendSlot(const reaper_plugin_info_t& api,
                                            const MixerSendAddress& send, HostAdapter* adapter);

struct ResolvedFxTargetParameter {
    MediaTrack* track = nullptr;
    int fx = -1;
    int parameter = -1;
};

// The control an FX parameter or Wet target names now; never a Norm Gain instance.
std::optional<ResolvedFxTargetParameter> resolveFxTargetParameter(const reaper_plugin_info_t& api,
                                                                  const TargetIdentity& target,
                                                                  HostAdapter* adapter);
// The control to write: as above, with the slot read again to hold the target's FX. A slot
// that holds another FX (the chain moved after the lookup learned it) is never answered: the
// lookup is made again afresh, and its slot must hold the FX in its turn.
std::optional<ResolvedFxTargetParameter>
resolveFxTargetParameterToWrite(const reaper_plugin_info_t& api, const TargetIdentity& target,
                                HostAdapter* adapter);

} // namespace tonvik
