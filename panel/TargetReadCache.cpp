#include "panel/TargetReadCache.h"

#include "model/HostAdapter.h"
#include "rows/TargetParticipation.h"

#include <utility>

namespace tonvik {

namespace {

// The row is built as the rows view shows it; what the preflight and the counts need besides
// is taken from it where it tells, and read only where it does not.
TargetRead readTarget(const CapturedTarget& target, HostAdapter& host) {
    TargetRead read;
    if (!target.hidden) {
        read.row = makeTargetRowSnapshot(target, host);
    }
    if (read.row && !read.row->unavailable) {
        // A live value was read and resolved: the control is available.
        read.valueReadable = true;
        read.automated = read.row->automated;
    } else if (read.row) {
        // A Wet control that still resolves but has no resolvable live value.
        read.valueReadable = host.getTargetValue(target.identity).has_value();
        read.automated = read.row->automated;
        read.unavailable = true;
    } else {
        read.valueReadable = host.getTargetValue(target.identity).has_value();
        if (!target.hidden) {
            read.automated = host.targetHasAutomation(target.identity);
            read.unavailable = targetIsUnavailable(target, host);
        }
    }
    if (!target.hidden && target.automationPolicy != AutomationTargetPolicy::excludeAutomated) {
        read.automationWriteUnsupported = host.automationWriteUnsupportedReason(target.identity);
    }
    return read;
}

} // namespace

bool TargetRead::excludedByAutomation(const CapturedTarget& target) const {
    return target.automationPolicy == AutomationTargetPolicy::excludeAutomated && automated;
}

bool TargetRead::varies(const CapturedTarget& target) const {
    if (!target.participates || target.hidden || unavailable || excludedByAutomation(target)) {
        return false;
    }
    return target.searchSetup && activeSetupValueCount(*target.searchSetup) > 1;
}

const std::vector<TargetRead>& TargetReadCache::reads(const AdjustTargetList& list,
                                                      HostAdapter& host) {
    const std::optional<std::string> key = host.targetResolutionKey();
    const HostAdapter::ReadBatch batch(host);
    if (key && key_ == key && list_ == list) {
        for (std::size_t k = 0; k < reads_.size(); ++k) {
            if (!reads_[k].automated) {
                continue;
            }
            TargetRead read = readTarget(list.targets[k], host);
            if (!(read == reads_[k])) {
                reads_[k] = std::move(read);
                ++revision_;
            }
        }
        return reads_;
    }
    key_.reset();
    ++revision_;
    reads_.clear();
    reads_.reserve(list.targets.size());
    for (const CapturedTarget& target : list.targets) {
        reads_.push_back(readTarget(target, host));
    }
    // Kept only when nothing moved while it was read: a change, a doubt, a project switch or a
    // raised generation meanwhile moves the key.
    if (key && host.targetResolutionKey() == key) {
        key_ = key;
        // Most re-reads follow a move of the key alone: the list kept is rarely copied again.
        if (!(list_ == list)) {
            list_ = list;
        }
    }
    return reads_;
}

} // namespace tonvik
