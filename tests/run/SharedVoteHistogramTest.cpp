#include "run/SharedVoteHistogram.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tonvik {
namespace {

VoteHistogramBin bin(int label) {
    VoteHistogramBin made;
    made.value.label = std::to_string(label);
    return made;
}

// Bins counted and added at random places, a few changes at a time, from none to some
// thousands: after every step the histogram holds the bins, and every piece no change reached
// is the one it held before.
TEST(SharedVoteHistogram, FollowsTheChangesAndSharesEveryPieceTheyMissed) {
    for (std::uint32_t seed = 0; seed < 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::vector<VoteHistogramBin> bins;
        std::vector<VoteHistogramBinChange> changes;
        SharedVoteHistogram histogram;
        int labels = 0;
        while (bins.size() < 3000 && !HasFailure()) {
            const std::size_t seen = changes.size();
            const std::size_t steps = 1 + random() % (seed == 0 ? 400 : 4);
            for (std::size_t s = 0; s < steps; ++s) {
                // Appended at the end, inserted, or counted.
                const std::uint32_t kind = bins.empty() ? 0 : random() % 3;
                const std::size_t place = kind == 0 ? bins.size() : random() % bins.size();
                if (kind < 2) {
                    bins.insert(bins.begin() + static_cast<std::ptrdiff_t>(place), bin(labels++));
                } else {
                    ++bins[place].green;
                }
                changes.push_back({place, kind < 2});
            }
            const SharedVoteHistogram before = histogram;
            histogram = before.changedBy(std::span(changes).subspan(seen), bins);
            EXPECT_EQ(histogram, bins);
            EXPECT_EQ(histogram.size(), bins.size());
            const std::vector<VoteHistogramBin> walked(histogram.begin(), histogram.end());
            EXPECT_EQ(walked, bins);
            std::size_t kept = 0;
            for (const auto& piece : histogram.pieces()) {
                EXPECT_FALSE(piece->empty());
                for (const auto& earlier : before.pieces()) {
                    kept += piece == earlier ? 1 : 0;
                }
            }
            // Each change reaches one piece of the earlier histogram.
            EXPECT_GE(kept + steps, before.pieces().size());
            EXPECT_LE(histogram.pieces().size(), bins.size() / 32 + 2);
        }
    }
}

} // namespace
} // namespace tonvik
