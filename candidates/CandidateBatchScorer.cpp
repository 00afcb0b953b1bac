#include "candidates/CandidateBatchScorer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tonvik {

namespace {

constexpr std::size_t kNoExisting = static_cast<std::size_t>(-1);

CandidateBatchScorer::Arrangement identityArrangement(std::size_t columns, std::size_t size) {
    CandidateBatchScorer::Arrangement arrangement(columns, std::vector<std::int32_t>(size));
    for (std::vector<std::int32_t>& column : arrangement) {
        for (std::size_t j = 0; j < size; ++j) {
            column[j] = static_cast<std::int32_t>(j);
        }
    }
    return arrangement;
}

} // namespace

void CandidateBatchScorer::noteChanges(const Arrangement& arrangement,
                                       std::span<const std::size_t> columns) {
    const std::size_t n = tables_.batchSize;
    const std::size_t count = tables_.dimensions.size();
    if (scored_.empty()) {
        scored_ = arrangement;
        changed_.assign(n, 1);
        rows_.assign(n * tables_.signatureParts.size(), 0);
        present_.assign(n, 0);
        taken_.assign(n, 0);
        // No entry yet: every dimension of every record counts as moved.
        entries_.assign(n * count, kNoExisting);
        batchRows_.assign(n * count, nullptr);
        existingNearest_.assign(n, kNotMeasurable);
        existingSums_.assign(2 * n * tables_.existingCount, 0.0);
        sumsSide_.assign(n, 0);
        nearestExisting_.assign(n, kNoExisting);
        pairDistances_.assign(n * n, kNotMeasurable);
        return;
    }
    std::fill(changed_.begin(), changed_.end(), 0);
    keptEntries_.clear();
    for (const std::size_t c : columns) {
        const std::int32_t* now = arrangement[c].data();
        std::int32_t* before = scored_[c].data();
        for (std::size_t j = 0; j < n; ++j) {
            if (now[j] != before[j]) {
                keptEntries_.push_back({c, j, before[j]});
                changed_[j] = 1;
                before[j] = now[j];
            }
        }
    }
}

void CandidateBatchScorer::keepRecord(std::size_t j) {
    const std::size_t n = tables_.batchSize;
    const std::size_t width = tables_.signatureParts.size();
    const std::size_t count = tables_.dimensions.size();
    keptRecords_.push_back(j);
    keptRows_.insert(keptRows_.end(), rows_.begin() + j * width, rows_.begin() + (j + 1) * width);
    keptPresent_.push_back(present_[j]);
    keptTaken_.push_back(taken_[j]);
    keptDimensionEntries_.insert(keptDimensionEntries_.end(), entries_.begin() + j * count,
                                 entries_.begin() + (j + 1) * count);
    keptBatchRows_.insert(keptBatchRows_.end(), batchRows_.begin() + j * count,
                          batchRows_.begin() + (j + 1) * count);
    keptExistingNearest_.push_back(existingNearest_[j]);
    keptNearestExisting_.push_back(nearestExisting_[j]);
    keptSumsSide_.push_back(sumsSide_[j]);
    keptPairDistances_.insert(keptPairDistances_.end(), pairDistances_.begin() + j * n,
                              pairDistances_.begin() + (j + 1) * n);
}

void CandidateBatchScorer::revertLastScore() {
    const std::size_t n = tables_.batchSize;
    const std::size_t width = tables_.signatureParts.size();
    const std::size_t count = tables_.dimensions.size();
    for (const KeptEntry& kept : keptEntries_) {
        scored_[kept.column][kept.record] = kept.entry;
    }
    for (std::size_t k = 0; k < keptRecords_.size(); ++k) {
        const std::size_t j = keptRecords_[k];
        std::copy_n(keptRows_.begin() + k * width, width, rows_.begin() + j * width);
        present_[j] = keptPresent_[k];
        taken_[j] = keptTaken_[k];
        std::copy_n(keptDimensionEntries_.begin() + k * count, count, entries_.begin() + j * count);
        std::copy_n(keptBatchRows_.begin() + k * count, count, batchRows_.begin() + j * count);
        existingNearest_[j] = keptExistingNearest_[k];
        sumsSide_[j] = keptSumsSide_[k]; // the sums before are still on that side
        nearestExisting_[j] = keptNearestExisting_[k];
        // Distances are kept both ways round: the record's row and its column.
        for (std::size_t b = 0; b < n; ++b) {
            const double distance = keptPairDistances_[k * n + b];
            pairDistances_[j * n + b] = distance;
            pairDistances_[b * n + j] = distance;
        }
    }
    keptEntries_.clear();
    keptRecords_.clear();
}

// The record's signature, and its nearest existing record: each existing record's shares are
// summed in dimension order, as candidateValueDistance sums them, so the numbers are the same.
void CandidateBatchScorer::measureRecord(std::size_t j) {
    const std::size_t width = tables_.signatureParts.size();
    bool present = true;
    for (std::size_t k = 0; k < width && present; ++k) {
        const CandidateBatchTables::SignaturePart& part = tables_.signatureParts[k];
        const std::int32_t token =
            part.tokenOfEntry[static_cast<std::size_t>(scored_[part.column][j])];
        present = token >= 0;
        rows_[j * width + k] = static_cast<std::uint32_t>(token);
    }
    present_[j] = present;
    taken_[j] = present && tables_.takenSignature(rows_.data() + j * width);

    const std::size_t count = tables_.dimensions.size();
    changedDimensions_.clear();
    changedFrom_.clear();
    for (std::size_t t = 0; t < count; ++t) {
        const CandidateBatchTables::Dimension& dimension = tables_.dimensions[t];
        const auto entry = static_cast<std::size_t>(scored_[dimension.column][j]);
        std::size_t& held = entries_[j * count + t];
        if (held != entry) {
            changedDimensions_.push_back(t);
            changedFrom_.push_back(held);
            held = entry;
            batchRows_[j * count + t] = dimension.batch.data() + entry * tables_.batchSize;
        }
    }
    // A swap moves one dimension of a record; a new arrangement moves most of them.
    if (2 * changedDimensions_.size() >= count) {
        measureExistingWhole(j);
    } else if (!changedDimensions_.empty()) {
        measureExistingChanged(j);
    }
}

double CandidateBatchScorer::existingSum(std::size_t j, std::size_t e) const {
    const std::size_t count = tables_.dimensions.size();
    const std::size_t existing = tables_.existingCount;
    const std::size_t* entries = entries_.data() + j * count;
    double sum = 0.0;
    for (std::size_t t = 0; t < count; ++t) {
        sum += tables_.dimensions[t].existing[entries[t] * existing + e];
    }
    return sum;
}

double* CandidateBatchScorer::existingSumsOf(std::size_t j, unsigned side) {
    return existingSums_.data() + (2 * j + side) * tables_.existingCount;
}

void CandidateBatchScorer::measureExistingWhole(std::size_t j) {
    const std::size_t count = tables_.dimensions.size();
    const std::size_t existing = tables_.existingCount;
    sumsSide_[j] ^= 1;
    double* sums = existingSumsOf(j, sumsSide_[j]);
    std::fill(sums, sums + existing, 0.0);
    for (std::size_t t = 0; t < count; ++t) {
        const double* shares =
            tables_.dimensions[t].existing.data() + entries_[j * count + t] * existing;
        for (std::size_t e = 0; e < existing; ++e) {
            sums[e] += shares[e];
        }
    }
    double best = kNotMeasurable;
    std::size_t nearest = kNoExisting;
    for (std::size_t e = 0; e < existing; ++e) {
        if (sums[e] < best) {
            best = sums[e];
            nearest = e;
        }
    }
    nearestExisting_[j] = nearest;
    // Dividing by the count keeps the order of the sums, so the smallest sum gives the smallest
    // distance.
    existingNearest_[j] = existing == 0 ? kNotMeasurable
                          : count == 0  ? 0.0
                                        : best / static_cast<double>(count);
}

// Shares are in [0, 1] or infinite, so a sum in dimension order never falls below any of its
// partial sums, and the kept sum moved by the changed shares is the new sum up to rounding. The
// rounding of sums of at most `count` such shares stays far below the margin taken off, so what
// is kept never exceeds the sum it stands for: an existing record whose bound exceeds the
// nearest sum found cannot be nearer, and the smallest sum is the one the whole measure finds.
void CandidateBatchScorer::measureExistingChanged(std::size_t j) {
    const std::size_t count = tables_.dimensions.size();
    const std::size_t existing = tables_.existingCount;
    const double* before = existingSumsOf(j, sumsSide_[j]);
    sumsSide_[j] ^= 1;
    double* sums = existingSumsOf(j, sumsSide_[j]);
    const auto sharesOf = [&](std::size_t k, std::size_t entry) {
        return tables_.dimensions[changedDimensions_[k]].existing.data() + entry * existing;
    };
    // The moved shares are added in turn, the margin with the last of them.
    const double size = static_cast<double>(count + 2);
    const double margin = 1e-12 * size * size;
    for (std::size_t k = 0; k < changedDimensions_.size(); ++k) {
        const double* from = sharesOf(k, changedFrom_[k]);
        const double* to = sharesOf(k, entries_[j * count + changedDimensions_[k]]);
        const double taken = k + 1 == changedDimensions_.size() ? margin : 0.0;
        for (std::size_t e = 0; e < existing; ++e) {
            sums[e] = before[e] + (to[e] - from[e]) - taken;
        }
        before = sums;
    }

    double best = kNotMeasurable;
    std::size_t nearest = nearestExisting_[j];
    if (nearest != kNoExisting) {
        best = existingSum(j, nearest);
        sums[nearest] = best;
    }
    for (std::size_t e = 0; e < existing; ++e) {
        // A share that was or becomes infinite leaves no bound (not a number): such a sum is
        // summed again too.
        if (!(sums[e] > best) && e != nearest) {
            sums[e] = existingSum(j, e);
            if (sums[e] < best) {
                best = sums[e];
                nearest = e;
            }
        }
    }
    if (best == kNotMeasurable) {
        nearest = kNoExisting;
    }
    nearestExisting_[j] = nearest;
    existingNearest_[j] = existing == 0 ? kNotMeasurable : best / static_cast<double>(count);
}

// Distances are symmetric: each pair is measured once, from its smaller record. Each pair's
// shares are summed in dimension order, one sum after another would wait on each addition:
// a few pairs are summed side by side instead, each still in its own order.
void CandidateBatchScorer::measurePairs() {
    constexpr std::size_t kLanes = 8;
    const std::size_t n = tables_.batchSize;
    const std::size_t count = tables_.dimensions.size();
    for (std::size_t first = 0; first < pairs_.size(); first += kLanes) {
        const double* const* rows[kLanes];
        const std::size_t* entries[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            // Lanes past the end repeat the last pair.
            const auto [a, b] = pairs_[std::min(first + k, pairs_.size() - 1)];
            rows[k] = batchRows_.data() + a * count;
            entries[k] = entries_.data() + b * count;
        }
        double sums[kLanes] = {};
        for (std::size_t t = 0; t < count; ++t) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                sums[k] += rows[k][t][entries[k][t]];
            }
        }
        for (std::size_t k = 0; k < kLanes && first + k < pairs_.size(); ++k) {
            const auto [a, b] = pairs_[first + k];
            const double distance = count == 0 ? 0.0 : sums[k] / static_cast<double>(count);
            pairDistances_[a * n + b] = distance;
            pairDistances_[b * n + a] = distance;
        }
    }
}

void CandidateBatchScorer::measureChanges(const Arrangement& arrangement,
                                          std::span<const std::size_t> columns) {
    const std::size_t n = tables_.batchSize;
    noteChanges(arrangement, columns);
    keptRecords_.clear();
    keptRows_.clear();
    keptPresent_.clear();
    keptTaken_.clear();
    keptDimensionEntries_.clear();
    keptBatchRows_.clear();
    keptExistingNearest_.clear();
    keptNearestExisting_.clear();
    keptSumsSide_.clear();
    keptPairDistances_.clear();
    for (std::size_t j = 0; j < n; ++j) {
        if (changed_[j]) {
            keepRecord(j);
            measureRecord(j);
        }
    }
    pairs_.clear();
    for (std::size_t a = 0; a < n; ++a) {
        if (!changed_[a]) {
            continue;
        }
        for (std::size_t b = 0; b < n; ++b) {
            if (b != a && !(changed_[b] && b < a)) { // a pair of two changed records once
                pairs_.emplace_back(std::min(a, b), std::max(a, b));
            }
        }
    }
    measurePairs();
}

void CandidateBatchScorer::score(const Arrangement& arrangement, CandidateBatchScore& out) {
    if (allColumns_.size() != arrangement.size()) {
        allColumns_.resize(arrangement.size());
        std::iota(allColumns_.begin(), allColumns_.end(), std::size_t{0});
    }
    score(arrangement, allColumns_, out);
}

void CandidateBatchScorer::score(const Arrangement& arrangement,
                                 std::span<const std::size_t> changedColumns,
                                 CandidateBatchScore& out) {
    const std::size_t n = tables_.batchSize;
    const std::size_t width = tables_.signatureParts.size();
    measureChanges(arrangement, changedColumns);

    out.collisions = 0;
    order_.clear();
    for (std::size_t j = 0; j < n; ++j) {
        if (present_[j]) {
            order_.push_back(j);
        } else {
            ++out.collisions;
        }
    }
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return tokenRowLess(rows_.data() + a * width, rows_.data() + b * width, width);
    });
    out.signatureTokens.resize(order_.size() * width);
    std::uint32_t* tokens = out.signatureTokens.data();
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const std::uint32_t* row = rows_.data() + order_[k] * width;
        tokens = std::copy(row, row + width, tokens);
        // Equal signatures sit side by side: all of a taken one collide, else all but the first.
        const bool repeat =
            k > 0 && tokenRowEqual(row, rows_.data() + order_[k - 1] * width, width);
        if (repeat || taken_[order_[k]]) {
            ++out.collisions;
        }
    }
    out.signatureCount = order_.size();

    if (n == 1 && tables_.existingCount == 0) {
        out.minimumDistance = 1.0;
        out.meanNearestDistance = 1.0;
        return;
    }
    // A record with nothing measurable counts only in the mean's divisor. A record's distance
    // to itself stays unmeasurable.
    out.minimumDistance = 1.0;
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        double nearest = existingNearest_[j];
        const double* distances = pairDistances_.data() + j * n;
        for (std::size_t k = 0; k < n; ++k) {
            nearest = std::min(nearest, distances[k]);
        }
        if (nearest != kNotMeasurable) {
            nearest = std::min(nearest, 1.0);
            out.minimumDistance = std::min(out.minimumDistance, nearest);
            sum += nearest;
        }
    }
    out.meanNearestDistance = sum / static_cast<double>(n);
}

bool betterBatchScore(const CandidateBatchScore& a, const CandidateBatchScore& b) {
    if (const std::optional<bool> decided = detail::batchQualityDecides(a, b)) {
        return *decided;
    }
    // All signatures of a batch have one token per active plan, so the flat lists compare as
    // the lists of signatures do; with no active plan, the shorter list is the smaller.
    if (a.signatureTokens != b.signatureTokens) {
        return a.signatureTokens < b.signatureTokens;
    }
    return a.signatureCount < b.signatureCount;
}

namespace detail {

BatchScore scoreBatch(const std::vector<CandidateTargetPlan>& plans,
                      const std::vector<CandidateRecord>& existingRecords,
                      const std::set<CandidateCoverageSignature>& existingSignatures,
                      const std::vector<CandidateRecord>& batch) {
    std::vector<std::vector<const CandidateTargetValue*>> columns;
    std::vector<std::size_t> sources;
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    for (std::size_t p = 0; p < plans.size(); ++p) {
        std::vector<const CandidateTargetValue*> column;
        for (const CandidateRecord& record : batch) {
            column.push_back(findCandidateTargetValue(record.values, plans[p].targetId, slots[p]));
        }
        columns.push_back(std::move(column));
        sources.push_back(p);
    }
    const CandidateBatchTables tables(batch.size(), plans,
                                      CandidateExistingValues(plans, existingRecords),
                                      TakenCoverageSignatures(existingSignatures), columns, sources,
                                      candidateDistanceDimensions(plans, existingRecords, batch));
    CandidateBatchScore score;
    CandidateBatchScorer(tables).score(identityArrangement(plans.size(), batch.size()), score);
    return {score.collisions, score.minimumDistance, score.meanNearestDistance,
            tables.signatureTexts(score.signatureTokens, score.signatureCount)};
}

bool betterScore(const BatchScore& a, const BatchScore& b) {
    if (const std::optional<bool> decided = batchQualityDecides(a, b)) {
        return *decided;
    }
    return a.signatures < b.signatures;
}

} // namespace detail

} // namespace tonvik
