#include "panel/TargetReadCache.h"

#include "model/HostAdapter.h"
#include "rows/TargetParticipation.h"

#include <utility>

namespace tonvik {

namespace {

// What the preflight and the counts need besides the row: taken from the row and what it was
// made from where they tell, and read only where they do not. A hidden target has no row and
// nothing was read for one.
void completeRead(TargetRead& read, const CapturedTarget& target,
                  const TargetRowHostReads& rowReads, HostAdapter& host) {
    read.valueReadable = false;
    read.automated = false;
    read.unavailable = false;
    read.automationWriteUnsupported.clear();
    if (read.row) {
        read.valueReadable = rowReads.value.has_value();
        read.automated = read.row->automated;
        read.unavailable = read.row->unavailable;
    } else if (rowReads.read) {
        read.valueReadable = rowReads.value.has_value();
        read.automated =
            rowReads.described ? rowReads.automated : host.targetHasAutomation(target.identity);
        // Only a Wet control without a resolvable live value is unavailable, when its FX is
        // still found.
        read.unavailable = !rowReads.resolved && rowReads.wetFound;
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
}

bool sameFactsBesidesRow(const TargetRead& a, const TargetRead& b) {
    return a.valueReadable == b.valueReadable && a.automated == b.automated &&
           a.unavailable == b.unavailable &&
           a.automationWriteUnsupported == b.automationWriteUnsupported;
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

void TargetReadCache::read(std::size_t index, const CapturedTarget& target, bool rowKeepable,
                           HostAdapter& host) {
    TargetRowHostReads rowReads;
    if (!target.hidden) {
        rowReads = readTargetRowHost(target, host);
    }
    TargetRead& read = reads_[index];
    if (!rowKeepable || !(rowReads == rowReads_[index])) {
        read.row = target.hidden ? std::nullopt : buildTargetRowSnapshot(target, rowReads);
        rowReads_[index] = std::move(rowReads);
        rowRevisions_[index] = ++rowsBuilt_;
    }
    completeRead(read, target, rowReads_[index], host);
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
            const std::uint64_t rowRevision = rowRevisions_[k];
            const TargetRead before{std::nullopt, reads_[k].valueReadable, reads_[k].automated,
                                    reads_[k].unavailable, reads_[k].automationWriteUnsupported};
            read(k, list.targets[k], true, host);
            if (rowRevisions_[k] != rowRevision || !sameFactsBesidesRow(before, reads_[k])) {
                ++revision_;
            }
        }
        return reads_;
    }
    key_.reset();
    ++revision_;
    // A target at the place of an equal one keeps its row while the answers stand.
    const std::size_t kept = list_.targets.size();
    bool sameList =
        kept == list.targets.size() && list_.rangeFollowsCenter == list.rangeFollowsCenter;
    reads_.resize(list.targets.size());
    rowReads_.resize(list.targets.size());
    rowRevisions_.resize(list.targets.size());
    for (std::size_t k = 0; k < list.targets.size(); ++k) {
        const CapturedTarget& target = list.targets[k];
        const bool samePlace = k < kept && list_.targets[k] == target;
        sameList = sameList && samePlace;
        read(k, target, samePlace, host);
    }
    if (!sameList) {
        list_ = list;
    }
    // Kept only when nothing moved while it was read: a change, a doubt, a project switch or a
    // raised generation meanwhile moves the key.
    if (key && host.targetResolutionKey() == key) {
        key_ = key;
    }
    return reads_;
}

} // namespace tonvik
