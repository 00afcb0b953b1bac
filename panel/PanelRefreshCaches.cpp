/*
 * Answers the panel's queries either from a fresh read or from what the open refresh pass already
 * took. Passes nest by a count, and only the outermost close drops the pass's snapshot and
 * project. Both queries compare the host's current project with the one they last read in, so a
 * switch of tabs inside a pass leads to a new read.
 */
#include "panel/PanelRefreshCaches.h"

#include "model/HostAdapter.h"
#include "run/ListenRunCoordinator.h"

namespace tonvik {

void PanelRefreshCaches::closePass() {
    if (--passes_ == 0) {
        passSnapshot_.reset();
        passReadsProject_.reset();
        settings_.setRefreshing(false);
    }
}

const std::vector<TargetRead>& PanelRefreshCaches::targetReads(const AdjustTargetList& list,
                                                               HostAdapter& host) {
    if (passes_ == 0) {
        return targetReads_.reads(list, host);
    }
    const std::uint64_t project = host.currentProjectIdentity();
    if (passReadsProject_ != project) {
        passReadsProject_ = project;
        return targetReads_.reads(list, host);
    }
    // Reached only after a reads() call for this same project within the pass, so the list passed
    // in is not consulted here.
    return targetReads_.last();
}

ListenRunSnapshot PanelRefreshCaches::runSnapshot(const ListenRunCoordinator& run,
                                                  HostAdapter& host) {
    if (passes_ == 0) {
        return run.snapshot(false);
    }
    const std::uint64_t project = host.currentProjectIdentity();
    if (!passSnapshot_ || passSnapshot_->project != project) {
        passSnapshot_ = PassSnapshot{project, run.snapshot(false)};
    }
    return passSnapshot_->run;
}

void PanelRefreshCaches::forgetTargetReads() {
    targetReads_ = TargetReadCache();
    rows_.source.reset();
    rows_.rowSources.clear();
}

} // namespace tonvik
