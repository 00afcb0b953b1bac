#pragma once

#include "runstate/VoteHistogramFromHistory.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace tonvik {

// One target's vote histogram in a snapshot: the bins are shared by every snapshot built from
// the same history, so a snapshot of a large run copies no bin and none of its labels. Reads
// and compares as the bins themselves.
class SharedVoteHistogram {
  public:
    using Bins = std::vector<VoteHistogramBin>;

    SharedVoteHistogram() = default;
    explicit SharedVoteHistogram(std::shared_ptr<const Bins> bins) : bins_(std::move(bins)) {}

    const Bins& bins() const { return bins_ ? *bins_ : none(); }
    bool empty() const { return bins().empty(); }
    std::size_t size() const { return bins().size(); }
    Bins::const_iterator begin() const { return bins().begin(); }
    Bins::const_iterator end() const { return bins().end(); }
    const VoteHistogramBin& operator[](std::size_t k) const { return bins()[k]; }

    bool operator==(const SharedVoteHistogram& other) const { return bins() == other.bins(); }
    bool operator==(const Bins& other) const { return bins() == other; }

  private:
    static const Bins& none() {
        static const Bins kNone;
        return kNone;
    }

    std::shared_ptr<const Bins> bins_;
};

} // namespace tonvik
