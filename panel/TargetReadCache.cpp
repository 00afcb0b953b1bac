#include "panel/TargetReadCache.h"

#include "model/HostAdapter.h"
#include "rows/TargetParticipation.h"

#include <algorithm>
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

// An automated target's value follows the play position and the edit cursor: only its value is
// read again, and its row built anew when the value moved. A value that can no longer be read
// or resolved reads the whole target again.
bool TargetReadCache::readValueAgain(std::size_t index, const CapturedTarget& target,
                                     HostAdapter& host) {
    TargetRead& read = reads_[index];
    TargetRowHostReads& rowReads = rowReads_[index];
    const std::optional<double> value = host.getTargetValue(target.identity);
    if (read.row && rowReads.read && value) {
        std::optional<ResolvedTargetValue> resolved =
            host.resolveTargetSearchValue(target.identity, *value);
        if (resolved && rowReads.resolved) {
            if (value == rowReads.value && resolved == rowReads.resolved) {
                return false;
            }
            rowReads.value = value;
            rowReads.resolved = std::move(resolved);
            read.row = buildTargetRowSnapshot(target, rowReads);
            rowRevisions_[index] = ++rowsBuilt_;
            return true;
        }
    } else if (!read.row && !rowReads.read && value.has_value() == read.valueReadable) {
        return false;
    }
    const std::uint64_t rowRevision = rowRevisions_[index];
    const TargetRead before{std::nullopt, read.valueReadable, read.automated, read.unavailable,
                            read.automationWriteUnsupported};
    this->read(index, target, true, host);
    return rowRevisions_[index] != rowRevision || !sameFactsBesidesRow(before, reads_[index]);
}

const std::vector<TargetRead>& TargetReadCache::reads(const AdjustTargetList& list,
                                                      HostAdapter& host) {
    const std::optional<std::string> key = host.targetResolutionKey();
    const HostAdapter::ReadBatch batch(host);
    if (key && key_ == key && list_ == list) {
        if (std::none_of(reads_.begin(), reads_.end(),
                         [](const TargetRead& read) { return read.automated; })) {
            return reads_;
        }
        // Nothing an automated value follows moved: every read stands.
        const std::optional<double> time = host.automationReadTime();
        if (time && time == readTime_) {
            return reads_;
        }
        for (std::size_t k = 0; k < reads_.size(); ++k) {
            if (reads_[k].automated && readValueAgain(k, list.targets[k], host)) {
                ++revision_;
            }
        }
        // Kept only when nothing moved while the values were read.
        readTime_ = host.targetResolutionKey() == key && host.automationReadTime() == time
                        ? time
                        : std::nullopt;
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
    readTime_.reset();
    if (key && host.targetResolutionKey() == key) {
        key_ = key;
        if (std::any_of(reads_.begin(), reads_.end(),
                        [](const TargetRead& read) { return read.automated; })) {
            readTime_ = host.automationReadTime();
        }
    }
    return reads_;
}

} // namespace tonvik
