#include "candidates/CandidateExhaustiveBatchSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace tonvik {

namespace {

// Bounds sum the remaining shares in another order than the distances will: this covers the
// rounding, and stays below the tolerance so that exact ties stay ties.
constexpr double kBoundSlack = 1e-13;
// A bound costs about as much as scoring a few dozen combinations, and prunes little just
// above the leaves: below that many it is not worth it.
constexpr std::uint64_t kBoundWorth = 32;
constexpr double kSpreadRounding = 1e-12;
// A plan's bounds that failed this many times in a row are left out for one branch, twice as
// many for two, and so on up to kBoundBackoff branches.
constexpr std::uint32_t kMissesPerSkip = 1;
constexpr std::uint32_t kBoundBackoff = 512;

} // namespace

void CandidateExhaustiveBatchSearch::prepareBounds() {
    dimensionsBefore_.assign(planCount_ + 1, 0);
    partsBefore_.assign(planCount_ + 1, 0);
    for (std::size_t p = 0; p < planCount_; ++p) {
        dimensionsBefore_[p + 1] = dimensionsBefore_[p] + (dimensionOfPlan_[p] >= 0 ? 1 : 0);
        partsBefore_[p + 1] = partsBefore_[p] + (partOfPlan_[p] >= 0 ? 1 : 0);
    }
    prepareSharesLeft();
    lowestExisting_.assign(count_ + 1, 0);
    boundMisses_.assign(planCount_, 0);
    boundSkips_.assign(planCount_, 0);
    existingCapped_.assign(existing_, 0.0);
    existingAll_.assign(existing_, 0.0);
    existingLeast_.assign(existing_, 0.0);
    // The combinations below a branch before plan p, (N!)^(P - p), counted as far as the
    // question whether a bound is worth it needs.
    std::uint64_t factorial = 1;
    for (std::uint64_t k = 2; k <= n_; ++k) {
        factorial *= k;
    }
    combinationsFrom_.assign(planCount_ + 1, 1);
    for (std::size_t p = planCount_; p-- > 0;) {
        const std::uint64_t below = combinationsFrom_[p + 1];
        combinationsFrom_[p] = below > kBoundWorth ? below : below * factorial;
    }
    tokensFrom_.assign(width_ + 1, 1);
    for (std::size_t k = width_; k-- > 0;) {
        const std::vector<std::int32_t>& tokens = tables_.signatureParts[k].tokenOfEntry;
        tokensFrom_[k] =
            tokensFrom_[k + 1] && std::find(tokens.begin(), tokens.end(), -1) == tokens.end();
    }
    prepareEntryClasses();
}

void CandidateExhaustiveBatchSearch::prepareSharesLeft() {
    pairShareLeft_.assign(count_ + 1, 0.0);
    pairTotalLeft_.assign(count_ + 1, 0.0);
    existingShareLeft_.assign((count_ + 1) * existing_, 0.0);
    existingTotalLeft_.assign((count_ + 1) * existing_, 0.0);
    for (std::size_t t = count_; t-- > 0;) {
        const CandidateBatchTables::Dimension& dimension = tables_.dimensions[t];
        double largest = 0.0;
        double total = 0.0;
        for (std::size_t a = 0; a < n_; ++a) {
            for (std::size_t b = a + 1; b < n_; ++b) {
                largest = std::max(largest, dimension.batch[a * n_ + b]);
                total += dimension.batch[a * n_ + b];
            }
        }
        pairShareLeft_[t] = pairShareLeft_[t + 1] + largest;
        pairTotalLeft_[t] = pairTotalLeft_[t + 1] + total;
        for (std::size_t e = 0; e < existing_; ++e) {
            double towards = 0.0;
            double all = 0.0;
            for (std::size_t a = 0; a < n_; ++a) {
                towards = std::max(towards, existingShares_[t][a * existing_ + e]);
                all += existingShares_[t][a * existing_ + e];
            }
            existingShareLeft_[t * existing_ + e] =
                existingShareLeft_[(t + 1) * existing_ + e] + towards;
            existingTotalLeft_[t * existing_ + e] =
                existingTotalLeft_[(t + 1) * existing_ + e] + all;
        }
    }
}

// values[0..count) ascending and finite.
double CandidateExhaustiveBatchSearch::spreadLevel(const double* values, std::size_t count,
                                                   double total, double cap) {
    double filled = 0.0;
    double level = values[0];
    for (std::size_t k = 1; k <= count; ++k) {
        filled += values[k - 1];
        level = (total + filled) / static_cast<double>(k);
        if (k == count || level <= values[k]) {
            break;
        }
    }
    return std::min(level, values[0] + cap);
}

namespace {

// A few values: an insertion sort beats the library's here.
void sortFew(double* values, std::size_t count) {
    for (std::size_t k = 1; k < count; ++k) {
        const double value = values[k];
        std::size_t m = k;
        for (; m > 0 && values[m - 1] > value; --m) {
            values[m] = values[m - 1];
        }
        values[m] = value;
    }
}

} // namespace

// In sums of shares: a distance of 1 is a sum of count_. A dimension still to come can leave a
// pair unmeasurable; such bounds are infinite and bound nothing.
std::pair<double, double> CandidateExhaustiveBatchSearch::distanceBounds(std::size_t level) {
    if (count_ == 0) {
        return {0.0, 0.0};
    }
    if (wholeSums_) {
        widenWholeSums(level);
    }
    const double whole = static_cast<double>(count_);
    double minimum = whole;
    double meanSum = whole * static_cast<double>(n_);
    std::array<double, kMaxBatch> nearest;
    std::fill(nearest.begin(), nearest.end(), whole);
    std::array<double, kMaxBatch*(kMaxBatch - 1) / 2> values;
    // Towards each existing record: no record nearer than its own largest shares allow, and
    // the records together exactly the shares of all entries. The sums of each existing record
    // are gathered first, record by record, as they lie in memory. A spread level is never
    // below the smallest sum it spreads over plus the least of the largest share and an even
    // part of the total, but for the rounding of a few additions, far less than kSpreadRounding
    // of it: where that cannot lower the minimum, the level is not worked out. The existing
    // record that lowered it last is looked at first.
    const double* caps = existingShareLeft_.data() + level * existing_;
    const double* totals = existingTotalLeft_.data() + level * existing_;
    const double* sums = existingSums_.data() + level * n_ * existing_;
    double* capped = existingCapped_.data();
    double* sumOfAll = existingAll_.data();
    double* least = existingLeast_.data();
    std::fill(capped, capped + existing_, 0.0);
    std::copy(totals, totals + existing_, sumOfAll);
    std::fill(least, least + existing_, whole);
    for (std::size_t j = 0; j < n_; ++j) {
        const double* row = sums + j * existing_;
        for (std::size_t e = 0; e < existing_; ++e) {
            const double far = row[e] + caps[e];
            nearest[j] = std::min(nearest[j], far);
            capped[e] += std::min(whole, far);
            sumOfAll[e] += row[e];
            least[e] = std::min(least[e], row[e]);
        }
    }
    const double evenPart = 1.0 / static_cast<double>(n_);
    std::size_t lowest = existing_;
    const auto towards = [&](std::size_t e) {
        // Shares are never negative: the sum of all is finite exactly when each of its parts is.
        if (!std::isfinite(caps[e]) || !std::isfinite(sumOfAll[e])) {
            return;
        }
        meanSum = std::min(meanSum, std::min(capped[e], sumOfAll[e]));
        const double floor = least[e] + std::min(caps[e], totals[e] * evenPart);
        if (floor - floor * kSpreadRounding < minimum) {
            for (std::size_t j = 0; j < n_; ++j) {
                values[j] = sums[j * existing_ + e];
            }
            sortFew(values.data(), n_);
            if (const double spread = spreadLevel(values.data(), n_, totals[e], caps[e]);
                spread < minimum) {
                minimum = spread;
                lowest = e;
            }
        }
    };
    const std::size_t first = lowestExisting_[level];
    if (first < existing_) {
        towards(first);
    }
    for (std::size_t e = 0; e < existing_; ++e) {
        if (e != first) {
            towards(e);
        }
    }
    if (lowest < existing_) {
        lowestExisting_[level] = lowest;
    }
    // Between records: likewise, and each record's nearest is at most its mean distance to
    // the others.
    const std::size_t pairs = n_ * (n_ - 1) / 2;
    if (pairs > 0) {
        const double cap = pairShareLeft_[level];
        const double total = pairTotalLeft_[level];
        bool finite = std::isfinite(cap) && std::isfinite(total);
        double all = total;
        std::size_t k = 0;
        for (std::size_t a = 1; a < n_; ++a) {
            for (std::size_t b = 0; b < a; ++b) {
                const double sum = pairSums_[(level * n_ + a) * n_ + b];
                values[k++] = sum;
                nearest[a] = std::min(nearest[a], sum + cap);
                nearest[b] = std::min(nearest[b], sum + cap);
                all += sum;
                finite = finite && std::isfinite(sum);
            }
        }
        if (finite) {
            sortFew(values.data(), pairs);
            minimum = std::min(minimum, spreadLevel(values.data(), pairs, total, cap));
            meanSum = std::min(meanSum, 2.0 * all / static_cast<double>(n_ - 1));
        }
    }
    double nearestSum = 0.0;
    for (std::size_t j = 0; j < n_; ++j) {
        minimum = std::min(minimum, nearest[j]);
        nearestSum += nearest[j];
    }
    meanSum = std::min(meanSum, nearestSum);
    return {std::min(1.0, minimum / whole + kBoundSlack),
            std::min(1.0, meanSum / (whole * static_cast<double>(n_)) + kBoundSlack)};
}

// Every record keeps the tokens it has, and the smallest ones after them, in the same sorted
// order: no completion sorts below that.
bool CandidateExhaustiveBatchSearch::signaturesCannotBeat(std::size_t parts) {
    if (!tokensFrom_[parts]) {
        return false; // a later entry without a token could still drop a record's signature
    }
    order_.clear();
    for (std::size_t j = 0; j < n_; ++j) {
        const char* gaps = missing_.data() + j * width_;
        if (std::find(gaps, gaps + parts, 1) == gaps + parts) {
            order_.push_back(j);
        }
    }
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return tokenRowLess(rows_.data() + a * width_, rows_.data() + b * width_, parts);
    });
    signatureBound_.assign(order_.size() * width_, 0);
    for (std::size_t r = 0; r < order_.size(); ++r) {
        const std::uint32_t* row = rows_.data() + order_[r] * width_;
        std::copy(row, row + parts,
                  signatureBound_.begin() + static_cast<std::ptrdiff_t>(r * width_));
    }
    return !(signatureBound_ < bestScore_.signatureTokens);
}

// A record's nearest existing record bounds the smallest distance of every completion: below
// the best's, they all lose, unless they could still have fewer collisions than the best
// (records with an entry without a token so far surely collide).
bool CandidateExhaustiveBatchSearch::existingReachBeaten(double reach, std::size_t p) const {
    const double minimum = reach / static_cast<double>(count_) + kBoundSlack;
    if (!(bestScore_.minimumDistance - minimum > kArithmeticTolerance)) {
        return false;
    }
    const std::size_t parts = partsBefore_[p];
    std::int32_t collisions = 0;
    for (std::size_t j = 0; j < n_ && collisions < bestScore_.collisions; ++j) {
        const char* gaps = missing_.data() + j * width_;
        collisions += std::find(gaps, gaps + parts, 1) == gaps + parts ? 0 : 1;
    }
    return collisions >= bestScore_.collisions;
}

// Below the best's smallest distance by less than the tolerance, with a margin far above the
// rounding of the division and the subtractions, so that only reaches the test could end are
// tested.
double CandidateExhaustiveBatchSearch::reachFloor() const {
    constexpr double kRoundingMargin = 1e-14;
    return (bestScore_.minimumDistance - kArithmeticTolerance - kBoundSlack + kRoundingMargin) *
           static_cast<double>(count_);
}

bool CandidateExhaustiveBatchSearch::branchCannotBeat(std::size_t p) {
    if (combinationsFrom_[p] < kBoundWorth) {
        return false;
    }
    const std::size_t parts = partsBefore_[p];
    std::int32_t collisions = 0;
    for (std::size_t j = 0; j < n_; ++j) {
        const char* gaps = missing_.data() + j * width_;
        collisions += std::find(gaps, gaps + parts, 1) == gaps + parts ? 0 : 1;
    }
    if (collisions != bestScore_.collisions) {
        return collisions > bestScore_.collisions;
    }
    if (n_ == 1 && existing_ == 0) {
        return false; // scored 1 whatever it holds
    }
    // Late in a run the records already there keep every bound loose: a plan whose bounds keep
    // failing to end a branch is bounded ever less often, at least once in kBoundBackoff + 1
    // branches, and as often as before once one ends a branch again. A bound left out only
    // walks a branch that could have ended early.
    if (boundSkips_[p] > 0) {
        --boundSkips_[p];
        return false;
    }
    const bool beaten = distancesCannotBeat(p);
    boundMisses_[p] = beaten ? 0 : std::min(boundMisses_[p] + 1, kBoundBackoff * kMissesPerSkip);
    boundSkips_[p] = boundMisses_[p] / kMissesPerSkip;
    return beaten;
}

bool CandidateExhaustiveBatchSearch::distancesCannotBeat(std::size_t p) {
    const auto [minimum, mean] = distanceBounds(dimensionsBefore_[p]);
    if (minimum - bestScore_.minimumDistance > kArithmeticTolerance) {
        return false;
    }
    if (bestScore_.minimumDistance - minimum > kArithmeticTolerance) {
        return true;
    }
    if (mean - bestScore_.meanNearestDistance > kArithmeticTolerance) {
        return false;
    }
    if (bestScore_.meanNearestDistance - mean > kArithmeticTolerance) {
        return true;
    }
    return signaturesCannotBeat(partsBefore_[p]);
}

} // namespace tonvik
