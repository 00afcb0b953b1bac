#include "panel/NormGainDiscoveryCache.h"

#include "model/HostAdapter.h"

namespace tonvik {

NormGainStageDiscovery NormGainDiscoveryCache::discovery(HostAdapter& host) {
    const std::optional<std::string> key = host.targetResolutionKey();
    if (key && key_ == key) {
        return discovery_;
    }
    key_.reset();
    discovery_ = host.discoverNormGainStage();
    // Kept only when it was found whole and nothing moved while it was looked for.
    if (key && discovery_.status != NormGainStageDiscoveryStatus::unavailable &&
        host.targetResolutionKey() == key) {
        key_ = key;
    }
    return discovery_;
}

} // namespace tonvik
