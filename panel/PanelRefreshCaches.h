#pragma once

// What the panel reads for its views, and how long each read is kept. While a refresh pass is
// open (the views gathering what one refresh shows), the run's snapshot and the adjust targets'
// reads are taken once for all its queries, and again only after a switch of tabs. Past the
// pass, the target reads and the Norm Gain stage's discovery stand while the host's resolution
// key stands, the row snapshots while their reads and the panel's additions stand, and the global
// settings the views show as PanelSettingsCache says.

#include "model/AdjustTargetList.h"
#include "model/NormGainStage.h"
#include "panel/AdjustTargetRowCache.h"
#include "panel/NormGainDiscoveryCache.h"
#include "panel/PanelSettingsCache.h"
#include "panel/TargetReadCache.h"
#include "run/ListenRunSnapshot.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tonvik {

class HostAdapter;
class ListenRunCoordinator;

class PanelRefreshCaches {
  public:
    void openPass() {
        ++passes_;
        settings_.setRefreshing(true);
    }
    // The last pass to close forgets what it read.
    void closePass();

    // Nothing the reads and the snapshot are taken from changes while the views only read, but
    // a switch of tabs seen by any REAPER call of theirs.
    const std::vector<TargetRead>& targetReads(const AdjustTargetList& list, HostAdapter& host);
    ListenRunSnapshot runSnapshot(const ListenRunCoordinator& run, HostAdapter& host);
    NormGainStageDiscovery normGainDiscovery(HostAdapter& host) {
        return normGainDiscovery_.discovery(host);
    }

    const TargetReadCache& readCache() const { return targetReads_; }
    PanelSettingsCache& settings() { return settings_; }
    AdjustTargetRowCache& rows() { return rows_; }
    const AdjustTargetRowCache& rows() const { return rows_; }

    // Forgets the target reads and the rows built from them, so that the next rows are built
    // as at a first refresh.
    void forgetTargetReads();

  private:
    // The run's snapshot of the open pass, with the project it was built in.
    struct PassSnapshot {
        std::uint64_t project = 0;
        ListenRunSnapshot run;
    };

    std::int32_t passes_ = 0;
    std::optional<PassSnapshot> passSnapshot_;
    // The project the open pass read the adjust targets in.
    std::optional<std::uint64_t> passReadsProject_;
    TargetReadCache targetReads_;
    NormGainDiscoveryCache normGainDiscovery_;
    AdjustTargetRowCache rows_;
    PanelSettingsCache settings_;
};

} // namespace tonvik
