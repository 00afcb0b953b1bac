#include "candidates/CandidateExhaustiveBatchSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

namespace tonvik {

// Whole shares add up to whole numbers no larger than the dimension count, exact in a double
// and in a byte alike: the byte sums are the same numbers, sixteen or more to an instruction.
void CandidateExhaustiveBatchSearch::prepareWholeSums() {
    constexpr std::size_t kLargestByteSum = std::numeric_limits<std::uint8_t>::max();
    const auto whole = [](double share) { return share == 0.0 || share == 1.0; };
    wholeSums_ = existing_ > 0 && count_ <= kLargestByteSum &&
                 std::all_of(existingShares_.begin(), existingShares_.end(),
                             [&](const std::vector<double>& shares) {
                                 return std::all_of(shares.begin(), shares.end(), whole);
                             });
    if (!wholeSums_) {
        return;
    }
    const auto byte = [](double share) { return static_cast<std::uint8_t>(share); };
    wholeExistingSums_.assign(existingSums_.size(), 0);
    wholeShares_.clear();
    wholeShares_.reserve(count_ * n_ * existing_);
    for (const std::vector<double>& shares : existingShares_) {
        std::transform(shares.begin(), shares.end(), std::back_inserter(wholeShares_), byte);
    }
    wholeShareLeft_.resize(existingShareLeft_.size());
    std::transform(existingShareLeft_.begin(), existingShareLeft_.end(), wholeShareLeft_.begin(),
                   byte);
}

namespace {

// Bytes may alias any member: the count and the pointers are locals, so that the loops go
// many bytes at a time.
std::uint8_t addBytesLeast(const std::uint8_t* before, const std::uint8_t* shares,
                           const std::uint8_t* left, std::uint8_t* after, std::size_t count) {
    std::uint8_t least = std::numeric_limits<std::uint8_t>::max();
    for (std::size_t e = 0; e < count; ++e) {
        const auto sum = static_cast<std::uint8_t>(before[e] + shares[e]);
        after[e] = sum;
        const auto farthest = static_cast<std::uint8_t>(sum + left[e]);
        least = farthest < least ? farthest : least;
    }
    return least;
}

std::uint8_t leastByteSum(const std::uint8_t* sums, const std::uint8_t* shares, std::size_t count) {
    std::uint8_t least = std::numeric_limits<std::uint8_t>::max();
    for (std::size_t e = 0; e < count; ++e) {
        const auto sum = static_cast<std::uint8_t>(sums[e] + shares[e]);
        least = sum < least ? sum : least;
    }
    return least;
}

} // namespace

double CandidateExhaustiveBatchSearch::addWholeSharesReach(std::size_t t, std::size_t j,
                                                           std::size_t entry) {
    const std::size_t from = t * n_ + j;
    std::uint8_t* sums = wholeExistingSums_.data();
    return static_cast<double>(addBytesLeast(
        sums + from * existing_, wholeShares_.data() + (t * n_ + entry) * existing_,
        wholeShareLeft_.data() + (t + 1) * existing_, sums + (from + n_) * existing_, existing_));
}

// The sum towards the nearest existing record, once record j is complete. A bounded search that
// stops at the first record near enough to end the branch ends it just as surely with the
// nearest one, and a record that ends its branch is looked at again before it is scored.
double CandidateExhaustiveBatchSearch::nearestWholeSum(std::size_t level, std::size_t j,
                                                       std::int32_t last) const {
    const std::uint8_t* sums = wholeExistingSums_.data() + (level * n_ + j) * existing_;
    if (last < 0) {
        return static_cast<double>(*std::min_element(sums, sums + existing_));
    }
    const CandidateBatchTables::Dimension& dimension =
        tables_.dimensions[static_cast<std::size_t>(last)];
    const auto entry = static_cast<std::size_t>(current_[dimension.column][j]);
    return static_cast<double>(leastByteSum(
        sums, wholeShares_.data() + (static_cast<std::size_t>(last) * n_ + entry) * existing_,
        existing_));
}

// The bounds read one level's sums as doubles.
void CandidateExhaustiveBatchSearch::widenWholeSums(std::size_t level) {
    const std::size_t from = level * n_ * existing_;
    const std::size_t to = from + n_ * existing_;
    std::copy(wholeExistingSums_.begin() + static_cast<std::ptrdiff_t>(from),
              wholeExistingSums_.begin() + static_cast<std::ptrdiff_t>(to),
              existingSums_.begin() + static_cast<std::ptrdiff_t>(from));
}

} // namespace tonvik
