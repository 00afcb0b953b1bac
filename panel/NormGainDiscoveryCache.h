#pragma once

// Where the project's Norm Gain stage is, as the host's discovery found it, kept while the
// host's resolution key stands: the stage is found by a walk over every track's FX, and a stage
// added, removed, moved or renamed moves REAPER's change count. Its gain and switch are values,
// which automation moves without a change, so they are read at every use.

#include "model/NormGainStage.h"

#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;

class NormGainDiscoveryCache {
  public:
    NormGainStageDiscovery discovery(HostAdapter& host);

  private:
    std::optional<std::string> key_;
    NormGainStageDiscovery discovery_;
};

} // namespace tonvik
