#include "candidates/CandidateExhaustiveBatchSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace tonvik {

CandidateExhaustiveBatchSearch::CandidateExhaustiveBatchSearch(const CandidateBatchTables& tables,
                                                               std::size_t planCount)
    : tables_(tables), n_(tables.batchSize), planCount_(planCount), existing_(tables.existingCount),
      count_(tables.dimensions.size()), width_(tables.width()), dimensionOfPlan_(planCount, -1),
      partOfPlan_(planCount, -1) {
    for (std::size_t t = 0; t < count_; ++t) {
        dimensionOfPlan_[tables.dimensions[t].plan] = static_cast<std::int32_t>(t);
        existingShares_.push_back(tables.existingShares(t));
    }
    for (std::size_t k = 0; k < width_; ++k) {
        partOfPlan_[tables.signatureParts[k].plan] = static_cast<std::int32_t>(k);
    }
    std::vector<std::int32_t> identity(n_);
    std::iota(identity.begin(), identity.end(), 0);
    current_.assign(planCount_, identity);
    existingSums_.assign((count_ + 1) * n_ * existing_, 0.0);
    pairSums_.assign((count_ + 1) * n_ * n_, 0.0);
    rows_.assign(n_ * width_, 0);
    missing_.assign(n_ * width_, 0);
    present_.assign(n_, 0);
    nearestExisting_.assign(n_, kNotMeasurable);
    nearFirst_.assign(n_, 0);
    prefixCollisions_.assign(n_, 0);
    prefixMinimum_.assign(n_, 1.0);
    prepareBounds();
    prepareWholeSums();
}

CandidateBatchScorer::Arrangement CandidateExhaustiveBatchSearch::run() {
    walk(0, 0);
    return best_;
}

void CandidateExhaustiveBatchSearch::walk(std::size_t p, std::size_t j) {
    if (j == n_) {
        if (p + 1 == planCount_) {
            evaluateCombination();
        } else {
            walk(p + 1, 0);
        }
        return;
    }
    if (p == 0) {
        if (place(0, j)) {
            walk(0, j + 1);
        }
        return;
    }
    if (j == 0 && haveBest_ && branchCannotBeat(p)) {
        return;
    }
    // Record j picks from the unused entries, which order[j..] holds ascending, smallest
    // first: the order of a next-permutation walk.
    std::vector<std::int32_t>& order = current_[p];
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(j);
    for (auto chosen = first; chosen != order.end(); ++chosen) {
        if (triedAlike(p, first, chosen)) {
            continue;
        }
        std::rotate(first, chosen, chosen + 1);
        if (place(p, j)) {
            walk(p, j + 1);
        }
        std::rotate(first, first + 1, chosen + 1);
    }
}

bool CandidateExhaustiveBatchSearch::place(std::size_t p, std::size_t j) {
    if (const std::int32_t t = dimensionOfPlan_[p]; t >= 0) {
        const CandidateBatchTables::Dimension& dimension =
            tables_.dimensions[static_cast<std::size_t>(t)];
        const std::vector<std::int32_t>& column = current_[dimension.column];
        const auto entry = static_cast<std::size_t>(column[j]);
        const std::size_t from = static_cast<std::size_t>(t) * n_;
        const std::size_t to = from + n_;
        // The last plan's shares towards the existing records are added where the record is
        // completed, and only as far as needed there. On the way, the record's nearest
        // existing record: no completion brings it farther than the largest shares still to
        // come allow.
        if (p + 1 < planCount_) {
            const double reach =
                wholeSums_ ? addWholeSharesReach(static_cast<std::size_t>(t), j, entry)
                           : addSharesReach(existingSums_.data() + (from + j) * existing_,
                                            existingShares_[static_cast<std::size_t>(t)].data() +
                                                entry * existing_,
                                            existingShareLeft_.data() + (t + 1) * existing_,
                                            existingSums_.data() + (to + j) * existing_, existing_);
            if (haveBest_ && reach < reachFloor_ && existingReachBeaten(reach, p)) {
                return false;
            }
        }
        // A pair's share is taken from its earlier record's row, as the scorer takes it.
        const double* pairBefore = pairSums_.data() + (from + j) * n_;
        double* pairAfter = pairSums_.data() + (to + j) * n_;
        for (std::size_t k = 0; k < j; ++k) {
            pairAfter[k] =
                pairBefore[k] + dimension.batch[static_cast<std::size_t>(column[k]) * n_ + entry];
        }
    }
    if (const std::int32_t k = partOfPlan_[p]; k >= 0) {
        const CandidateBatchTables::SignaturePart& part =
            tables_.signatureParts[static_cast<std::size_t>(k)];
        const std::int32_t token =
            part.tokenOfEntry[static_cast<std::size_t>(current_[part.column][j])];
        rows_[j * width_ + static_cast<std::size_t>(k)] =
            token < 0 ? 0 : static_cast<std::uint32_t>(token);
        missing_[j * width_ + static_cast<std::size_t>(k)] = token < 0;
    }
    return p + 1 < planCount_ || completeRecord(j);
}

// Four running minima, so that the sums are taken several at a time; the least of a set does
// not depend on the order it is looked at in.
double CandidateExhaustiveBatchSearch::addSharesReach(const double* before, const double* shares,
                                                      const double* left, double* after,
                                                      std::size_t count) {
    constexpr std::size_t kLanes = 4;
    std::array<double, kLanes> lanes;
    lanes.fill(kNotMeasurable);
    std::size_t e = 0;
    // Everything is read before anything is written, so that the lanes go together.
    for (; e + kLanes <= count; e += kLanes) {
        std::array<double, kLanes> sums;
        std::array<double, kLanes> farthest;
        for (std::size_t k = 0; k < kLanes; ++k) {
            sums[k] = before[e + k] + shares[e + k];
            farthest[k] = sums[k] + left[e + k];
        }
        for (std::size_t k = 0; k < kLanes; ++k) {
            after[e + k] = sums[k];
            lanes[k] = farthest[k] < lanes[k] ? farthest[k] : lanes[k];
        }
    }
    for (; e < count; ++e) {
        after[e] = before[e] + shares[e];
        const double farthest = after[e] + left[e];
        lanes[0] = farthest < lanes[0] ? farthest : lanes[0];
    }
    return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
}

// Entries of a plan's column score alike when every signature part and every dimension that
// reads the column sees them the same, towards every other entry and every existing record.
void CandidateExhaustiveBatchSearch::prepareEntryClasses() {
    for (std::size_t t = 0; t < count_; ++t) {
        const std::vector<double>& batch = tables_.dimensions[t].batch;
        const auto whole = [](double share) { return share == 0.0 || share == 1.0; };
        if (!std::all_of(batch.begin(), batch.end(), whole) ||
            !std::all_of(existingShares_[t].begin(), existingShares_[t].end(), whole)) {
            return;
        }
    }
    const auto alike = [&](std::size_t column, std::size_t a, std::size_t b) {
        for (const CandidateBatchTables::SignaturePart& part : tables_.signatureParts) {
            if (part.column == column && part.tokenOfEntry[a] != part.tokenOfEntry[b]) {
                return false;
            }
        }
        for (std::size_t t = 0; t < count_; ++t) {
            const CandidateBatchTables::Dimension& dimension = tables_.dimensions[t];
            if (dimension.column != column) {
                continue;
            }
            for (std::size_t x = 0; x < n_; ++x) {
                if (dimension.batch[a * n_ + x] != dimension.batch[b * n_ + x] ||
                    dimension.batch[x * n_ + a] != dimension.batch[x * n_ + b]) {
                    return false;
                }
            }
            const std::vector<double>& shares = existingShares_[t];
            if (!std::equal(shares.begin() + static_cast<std::ptrdiff_t>(a * existing_),
                            shares.begin() + static_cast<std::ptrdiff_t>((a + 1) * existing_),
                            shares.begin() + static_cast<std::ptrdiff_t>(b * existing_))) {
                return false;
            }
        }
        return true;
    };
    entryClass_.assign(planCount_, std::vector<std::int32_t>(n_));
    for (std::size_t p = 0; p < planCount_; ++p) {
        for (std::size_t b = 0; b < n_; ++b) {
            std::size_t a = 0;
            while (a < b && !alike(p, a, b)) {
                ++a;
            }
            entryClass_[p][b] = static_cast<std::int32_t>(a);
        }
    }
}

bool CandidateExhaustiveBatchSearch::triedAlike(
    std::size_t p, std::vector<std::int32_t>::const_iterator first,
    std::vector<std::int32_t>::const_iterator chosen) const {
    if (entryClass_.empty()) {
        return false;
    }
    const std::vector<std::int32_t>& classes = entryClass_[p];
    const std::int32_t wanted = classes[static_cast<std::size_t>(*chosen)];
    return std::any_of(first, chosen, [&](std::int32_t entry) {
        return classes[static_cast<std::size_t>(entry)] == wanted;
    });
}

double CandidateExhaustiveBatchSearch::pairDistance(std::size_t a, std::size_t b) const {
    const double sum = pairSums_[(count_ * n_ + a) * n_ + b];
    return count_ == 0 ? 0.0 : sum / static_cast<double>(count_);
}

// Record j holds its last value: its distances, signature and collision are final, and with
// those of the records before it they bound every combination that starts with them. The
// existing records are looked at last, and only as far as the bound needs.
bool CandidateExhaustiveBatchSearch::completeRecord(std::size_t j) {
    const std::uint32_t* row = rows_.data() + j * width_;
    const char* gaps = missing_.data() + j * width_;
    const bool present = std::find(gaps, gaps + width_, 1) == gaps + width_;
    present_[j] = present;
    bool collides = !present || tables_.takenSignature(row);
    for (std::size_t k = 0; k < j && !collides; ++k) {
        collides = present_[k] && tokenRowEqual(rows_.data() + k * width_, row, width_);
    }
    prefixCollisions_[j] = (j == 0 ? 0 : prefixCollisions_[j - 1]) + (collides ? 1 : 0);
    if (haveBest_ && prefixCollisions_[j] > bestScore_.collisions) {
        return false;
    }
    const bool bounded = haveBest_ && prefixCollisions_[j] == bestScore_.collisions;

    double minimum = j == 0 ? 1.0 : prefixMinimum_[j - 1];
    for (std::size_t k = 0; k < j; ++k) {
        minimum = std::min(minimum, pairDistance(j, k));
    }
    if (bounded && beatenBy(minimum)) {
        return false;
    }
    nearestExisting_[j] = nearestExisting(j, bounded);
    prefixMinimum_[j] = std::min(minimum, nearestExisting_[j]);
    return !bounded || !beatenBy(prefixMinimum_[j]);
}

// A smallest distance this far below the best's, as scores compare them, loses.
bool CandidateExhaustiveBatchSearch::beatenBy(double minimum) const {
    return bestScore_.minimumDistance - minimum > kArithmeticTolerance;
}

// The distance of record j to its nearest existing record, or, when bounded, as soon as one
// lies so near that the best is beaten, that one's: the branch then ends, whichever it was.
// Dividing by the dimension count keeps the order of sums.
double CandidateExhaustiveBatchSearch::nearestExisting(std::size_t j, bool bounded) {
    if (existing_ == 0) {
        return kNotMeasurable;
    }
    if (count_ == 0) {
        return 0.0;
    }
    // Without a dimension of its own the last plan added nothing: the sums are complete.
    const std::int32_t last = dimensionOfPlan_[planCount_ - 1];
    const std::size_t level = last >= 0 ? count_ - 1 : count_;
    if (wholeSums_) {
        const double least = nearestWholeSum(level, j, last);
        return least / static_cast<double>(count_);
    }
    const double* sums = existingSums_.data() + (level * n_ + j) * existing_;
    const double* shares = nullptr;
    if (last >= 0) {
        const CandidateBatchTables::Dimension& dimension =
            tables_.dimensions[static_cast<std::size_t>(last)];
        const auto entry = static_cast<std::size_t>(current_[dimension.column][j]);
        shares = existingShares_[static_cast<std::size_t>(last)].data() + entry * existing_;
    }
    const auto count = static_cast<double>(count_);
    const auto sumTo = [&](std::size_t e) { return shares ? sums[e] + shares[e] : sums[e]; };
    // The existing record that last ended a branch of this record mostly ends the next one.
    if (bounded) {
        if (const double sum = sumTo(nearFirst_[j]); beatenBy(sum / count)) {
            return sum / count;
        }
    }
    double least = kNotMeasurable;
    for (std::size_t e = 0; e < existing_; ++e) {
        const double sum = sumTo(e);
        if (sum < least) {
            least = sum;
            if (bounded && beatenBy(least / count)) {
                nearFirst_[j] = e;
                return least / count;
            }
        }
    }
    return least == kNotMeasurable ? least : least / count;
}

double CandidateExhaustiveBatchSearch::meanNearestDistance() const {
    if (n_ == 1 && existing_ == 0) {
        return 1.0;
    }
    double sum = 0.0;
    for (std::size_t j = 0; j < n_; ++j) {
        double nearest = nearestExisting_[j];
        for (std::size_t k = 0; k < n_; ++k) {
            if (k != j) {
                nearest = std::min(nearest, pairDistance(std::max(j, k), std::min(j, k)));
            }
        }
        if (nearest != kNotMeasurable) {
            sum += std::min(nearest, 1.0);
        }
    }
    return sum / static_cast<double>(n_);
}

void CandidateExhaustiveBatchSearch::sortedSignatures(CandidateBatchScore& score) {
    order_.clear();
    for (std::size_t j = 0; j < n_; ++j) {
        if (present_[j]) {
            order_.push_back(j);
        }
    }
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return tokenRowLess(rows_.data() + a * width_, rows_.data() + b * width_, width_);
    });
    score.signatureTokens.resize(order_.size() * width_);
    std::uint32_t* tokens = score.signatureTokens.data();
    for (const std::size_t j : order_) {
        tokens = std::copy(rows_.data() + j * width_, rows_.data() + (j + 1) * width_, tokens);
    }
    score.signatureCount = order_.size();
}

// The score's parts are found only as far as the comparison with the best needs them.
void CandidateExhaustiveBatchSearch::evaluateCombination() {
    trial_.collisions = prefixCollisions_[n_ - 1];
    trial_.minimumDistance = prefixMinimum_[n_ - 1];
    trial_.meanNearestDistance = 0.0;
    if (haveBest_) {
        if (trial_.collisions != bestScore_.collisions) {
            if (trial_.collisions > bestScore_.collisions) {
                return;
            }
        } else if (std::fabs(trial_.minimumDistance - bestScore_.minimumDistance) >
                   kArithmeticTolerance) {
            if (trial_.minimumDistance < bestScore_.minimumDistance) {
                return;
            }
        } else {
            trial_.meanNearestDistance = meanNearestDistance();
            if (std::fabs(trial_.meanNearestDistance - bestScore_.meanNearestDistance) <=
                kArithmeticTolerance) {
                sortedSignatures(trial_);
                if (!betterBatchScore(trial_, bestScore_)) {
                    return;
                }
            } else if (trial_.meanNearestDistance < bestScore_.meanNearestDistance) {
                return;
            }
        }
    }
    trial_.meanNearestDistance = meanNearestDistance();
    sortedSignatures(trial_);
    std::swap(bestScore_, trial_);
    best_ = current_;
    haveBest_ = true;
    reachFloor_ = reachFloor();
}

} // namespace tonvik
