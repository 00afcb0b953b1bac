#pragma once

#include "runstate/VoteHistogramFromHistory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// One change of a target's bins: the bin at the place counted one more vote or, when added,
// came in there (the bins from that place on moved one place up).
struct VoteHistogramBinChange {
    std::size_t place = 0;
    bool added = false;

    bool operator==(const VoteHistogramBinChange&) const = default;
};

// The vote histograms of several targets, kept up to date one decided match at a time: a
// vote of a long run adds its match to the bins instead of counting the whole history again.
// After the same matches it holds what voteHistograms gives for them.
class VoteHistogramTally {
  public:
    explicit VoteHistogramTally(std::vector<std::string> targetIds);

    void add(const ListenMatchHistoryEntry& entry);

    const std::vector<std::string>& targetIds() const { return targetIds_; }
    // The bins of the k-th id, ascending by coordinate; bins at one coordinate in the order
    // they were first voted, and bins without a coordinate last. Valid until the next add.
    const std::vector<VoteHistogramBin>& histogram(std::size_t k) const;
    // Every change of the k-th id's bins so far, in the order they were made: a reader that
    // kept what it built of the bins takes up only the changes after those it has seen.
    const std::vector<VoteHistogramBinChange>& changes(std::size_t k) const;

  private:
    // Where the first bin of each kind of value lies, by pill key.
    struct BinIndex {
        std::map<std::int64_t, std::size_t> byStep;
        std::map<double, std::size_t> byCoordinate;
        std::map<double, std::size_t> byCoordinateWithoutStep;
    };
    struct Target {
        std::vector<VoteHistogramBin> sorted; // ascending by coordinate
        std::vector<std::size_t> places;      // by voting order, each bin's place in sorted
        std::map<std::optional<std::string>, BinIndex> index; // to the bins' voting order
        std::size_t lastParticipant = 0;
        std::vector<VoteHistogramBinChange> changes;
    };

    // The bin's place in sorted, the bin added when none holds the value.
    std::size_t binFor(Target& target, const CandidateTargetValue& value);
    void count(Target& target, std::int32_t outcome, const CandidateTargetValue& value);

    std::vector<std::string> targetIds_;
    std::vector<std::size_t> slots_; // each id's tally: that of its first occurrence
    std::map<std::string, std::size_t, std::less<>> slotById_;
    std::vector<Target> targets_;
    std::size_t participantNumber_ = 0;
};

} // namespace tonvik
