#pragma once

// One read of every adjust target, shared by the row snapshots, the Listen preflight and the
// counts, and kept while nothing it was read from can have moved: the host's resolution key
// (the project, its change count, the adapter's generation, the host's functions and the
// doubts of its lookups) and the list itself. An automated target's value follows the play
// position and the edit cursor, which move no change count, so such a target's value is read
// again whenever the time the host reads automation at moved. A target read again keeps its
// row, built neither anew nor copied, while the target and every answer its row is made from
// stand.

#include "model/AdjustTargetList.h"
#include "rows/TargetRowHostReads.h"
#include "rows/TargetRowSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;

// What the panel knows of one target after reading it.
struct TargetRead {
    std::optional<TargetRowSnapshot> row; // none for a hidden target or one without a row
    bool valueReadable = false;           // the host answers a live value
    bool automated = false;
    bool unavailable = false;               // a Wet control whose FX no longer exposes it
    std::string automationWriteUnsupported; // why automation cannot be written, when it matters

    bool excludedByAutomation(const CapturedTarget& target) const;
    bool varies(const CapturedTarget& target) const;

    bool operator==(const TargetRead&) const = default;
};

class TargetReadCache {
  public:
    // One read per target of the list, in its order.
    const std::vector<TargetRead>& reads(const AdjustTargetList& list, HostAdapter& host);
    // The reads last answered.
    const std::vector<TargetRead>& last() const { return reads_; }
    // Moves whenever the reads answered may differ from those answered before: they were read
    // anew, or an automated target read again answered otherwise.
    std::uint64_t revision() const { return revision_; }
    // Moves whenever the row of the read at `index` of the last answer was built anew; equal
    // for two answers, the row stands as it was, at the same place.
    std::uint64_t rowRevision(std::size_t index) const { return rowRevisions_[index]; }

  private:
    // Reads the target at `index` of the list into its place, keeping its row when it may.
    void read(std::size_t index, const CapturedTarget& target, bool rowKeepable, HostAdapter& host);
    // Reads an automated target's value again; true when what it answers may differ.
    bool readValueAgain(std::size_t index, const CapturedTarget& target, HostAdapter& host);

    std::uint64_t revision_ = 0;
    std::optional<std::string> key_;
    std::optional<double> readTime_; // the host's automation read time the reads stand for
    AdjustTargetList list_;          // the list last read; its key is `key_` when that is set
    std::vector<TargetRead> reads_;
    std::vector<TargetRowHostReads> rowReads_; // what each row was made from
    std::vector<std::uint64_t> rowRevisions_;
    std::uint64_t rowsBuilt_ = 0;
};

} // namespace tonvik
