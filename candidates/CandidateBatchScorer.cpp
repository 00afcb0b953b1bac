#include "candidates/CandidateBatchScorer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tonvik {

namespace {

constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
constexpr std::size_t kPairBlock = 8;

CandidateBatchScorer::Arrangement identityArrangement(std::size_t columns, std::size_t size) {
    CandidateBatchScorer::Arrangement arrangement(columns, std::vector<std::int32_t>(size));
    for (std::vector<std::int32_t>& column : arrangement) {
        for (std::size_t j = 0; j < size; ++j) {
            column[j] = static_cast<std::int32_t>(j);
        }
    }
    return arrangement;
}

// Lists, column by column, the indexes of the items that read each column, and where each
// column's list starts.
template <typename Item>
void listByColumn(const std::vector<Item>& items, std::size_t columns,
                  std::vector<std::size_t>& lists, std::vector<std::size_t>& starts) {
    starts.assign(columns + 1, 0);
    for (const Item& item : items) {
        ++starts[item.column + 1];
    }
    for (std::size_t c = 0; c < columns; ++c) {
        starts[c + 1] += starts[c];
    }
    lists.resize(items.size());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t k = 0; k < items.size(); ++k) {
        lists[next[items[k].column]++] = k;
    }
}

} // namespace

CandidateBatchScorer::CandidateBatchScorer(const CandidateBatchTables& tables) : tables_(tables) {
    std::size_t columns = 0;
    for (const CandidateBatchTables::SignaturePart& part : tables.signatureParts) {
        columns = std::max(columns, part.column + 1);
    }
    for (const CandidateBatchTables::Dimension& dimension : tables.dimensions) {
        columns = std::max(columns, dimension.column + 1);
    }
    listByColumn(tables.signatureParts, columns, partsOfColumns_, partsStart_);
    listByColumn(tables.dimensions, columns, dimensionsOfColumns_, dimensionsStart_);
}

void CandidateBatchScorer::noteChanges(const Arrangement& arrangement,
                                       std::span<const std::size_t> columns) {
    const std::size_t n = tables_.batchSize;
    const std::size_t count = tables_.dimensions.size();
    if (scored_.empty()) {
        scored_ = arrangement;
        changed_.assign(n, 1);
        rows_.assign(n * tables_.signatureParts.size(), 0);
        missing_.assign(n, 0);
        taken_.assign(n, 0);
        // No entry yet: every dimension of every record counts as moved.
        entries_.assign(n * count, kNoEntry);
        entriesByDimension_.assign(count * n, kNoEntry);
        // Whole blocks of distances are summed at once.
        stride_ = (n + kPairBlock - 1) / kPairBlock * kPairBlock;
        recordShares_.assign(n * count * stride_, 0.0);
        rowMoved_.assign(n * count, 0);
        movedIn_.assign(count, 0);
        existingNearest_.assign(n, kNotMeasurable);
        existingBounds_.assign(2 * n * tables_.existingCount, 0);
        sumsSide_.assign(n, 0);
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
    keptMissing_.push_back(missing_[j]);
    keptTaken_.push_back(taken_[j]);
    keptDimensionEntries_.insert(keptDimensionEntries_.end(), entries_.begin() + j * count,
                                 entries_.begin() + (j + 1) * count);
    keptExistingNearest_.push_back(existingNearest_[j]);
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
        missing_[j] = keptMissing_[k];
        taken_[j] = keptTaken_[k];
        std::copy_n(keptDimensionEntries_.begin() + k * count, count, entries_.begin() + j * count);
        existingNearest_[j] = keptExistingNearest_[k];
        sumsSide_[j] = keptSumsSide_[k]; // the bounds before are still on that side
        // Distances are kept both ways round: the record's row and its column.
        for (std::size_t b = 0; b < n; ++b) {
            const double distance = keptPairDistances_[k * n + b];
            pairDistances_[j * n + b] = distance;
            pairDistances_[b * n + j] = distance;
        }
    }
    for (const auto& [j, t] : moved_) {
        entriesByDimension_[t * n + j] = entries_[j * count + t];
    }
    refreshShares(); // the entries held before are back
    moved_.clear();
    keptEntries_.clear();
    keptRecords_.clear();
}

// The record's signature, and its nearest existing record: each existing record's shares are
// summed in dimension order, as candidateValueDistance sums them, so the numbers are the same.
void CandidateBatchScorer::measureRecord(std::size_t j, std::span<const std::size_t> columns) {
    const std::size_t width = tables_.signatureParts.size();
    const std::size_t count = tables_.dimensions.size();
    const std::size_t columnCount = partsStart_.size() - 1;
    std::uint32_t& missing = missing_[j];
    changedDimensions_.clear();
    changedFrom_.clear();
    for (const std::size_t c : columns) {
        if (c >= columnCount) {
            continue; // no part or dimension reads it
        }
        const auto entry = static_cast<std::size_t>(scored_[c][j]);
        for (std::size_t i = partsStart_[c]; i < partsStart_[c + 1]; ++i) {
            const std::size_t k = partsOfColumns_[i];
            const std::int32_t token = tables_.signatureParts[k].tokenOfEntry[entry];
            std::uint32_t& row = rows_[j * width + k];
            missing =
                missing - (static_cast<std::int32_t>(row) < 0 ? 1U : 0U) + (token < 0 ? 1U : 0U);
            row = static_cast<std::uint32_t>(token);
        }
        for (std::size_t i = dimensionsStart_[c]; i < dimensionsStart_[c + 1]; ++i) {
            const std::size_t t = dimensionsOfColumns_[i];
            std::size_t& held = entries_[j * count + t];
            if (held != entry) {
                changedDimensions_.push_back(t);
                changedFrom_.push_back(held);
                held = entry;
                entriesByDimension_[t * tables_.batchSize + j] = entry;
                moved_.emplace_back(j, t);
            }
        }
    }
    taken_[j] = missing == 0 && tables_.takenSignature(rows_.data() + j * width);

    // A swap moves one dimension of a record; a new arrangement moves most of them.
    if (tables_.existingCount == 0) {
        return; // nothing to measure towards: existingNearest_ stays unmeasurable
    } else if (2 * changedDimensions_.size() >= count) {
        measureExistingWhole(j);
    } else if (!changedDimensions_.empty()) {
        measureExistingChanged(j);
    }
}

double CandidateBatchScorer::existingSum(std::size_t j, std::size_t e) const {
    const std::size_t count = tables_.dimensions.size();
    const std::size_t* entries = entries_.data() + j * count;
    const CandidateMeasuredValue* values = tables_.existingValues.measuredOf(e);
    double sum = 0.0;
    for (std::size_t t = 0; t < count; ++t) {
        const CandidateBatchTables::Dimension& dimension = tables_.dimensions[t];
        sum += tables_.existingShare(dimension, entries[t], values[dimension.plan]);
    }
    return sum;
}

std::uint16_t* CandidateBatchScorer::existingBoundsOf(std::size_t j, unsigned side) {
    return existingBounds_.data() + (2 * j + side) * tables_.existingCount;
}

void CandidateBatchScorer::measureExistingWhole(std::size_t j) {
    const std::size_t count = tables_.dimensions.size();
    const std::size_t existing = tables_.existingCount;
    sumsSide_[j] ^= 1;
    std::uint16_t* bounds = existingBoundsOf(j, sumsSide_[j]);
    std::fill(bounds, bounds + existing, std::uint16_t{0});
    for (std::size_t t = 0; t < count; ++t) {
        const std::uint8_t* row = tables_.boundRow(tables_.dimensions[t], entries_[j * count + t]);
        for (std::size_t e = 0; e < existing; ++e) {
            bounds[e] = static_cast<std::uint16_t>(bounds[e] + row[e]);
        }
    }
    findNearestExisting(j, bounds);
}

// Whole numbers add up exactly, in any order: the kept bounds move by the changed rows.
void CandidateBatchScorer::measureExistingChanged(std::size_t j) {
    const std::size_t count = tables_.dimensions.size();
    const std::size_t existing = tables_.existingCount;
    const std::uint16_t* before = existingBoundsOf(j, sumsSide_[j]);
    sumsSide_[j] ^= 1;
    std::uint16_t* bounds = existingBoundsOf(j, sumsSide_[j]);
    for (std::size_t k = 0; k < changedDimensions_.size(); ++k) {
        const CandidateBatchTables::Dimension& dimension =
            tables_.dimensions[changedDimensions_[k]];
        const std::uint8_t* from = tables_.boundRow(dimension, changedFrom_[k]);
        const std::uint8_t* to =
            tables_.boundRow(dimension, entries_[j * count + changedDimensions_[k]]);
        for (std::size_t e = 0; e < existing; ++e) {
            bounds[e] = static_cast<std::uint16_t>(before[e] + to[e] - from[e]);
        }
        before = bounds;
    }
    findNearestExisting(j, bounds);
}

// Shares are in [0, 1] or infinite and each bound is a multiple of 1 / unit not above its share,
// so a sum of shares in dimension order never falls below the sum of their bounds: that sum is
// exact, rounding only ever adds non-negative numbers. An existing record whose bounds exceed
// the least sum found cannot be nearer, and the least sum is the one a whole measure finds.
// The records are looked at in blocks, the block of the least bound first.
void CandidateBatchScorer::findNearestExisting(std::size_t j, const std::uint16_t* bounds) {
    constexpr std::size_t kBlock = 32;
    const std::size_t count = tables_.dimensions.size();
    const std::size_t existing = tables_.existingCount;
    if (existing == 0 || count == 0) {
        existingNearest_[j] = existing == 0 ? kNotMeasurable : 0.0;
        return;
    }
    const std::size_t blocks = (existing + kBlock - 1) / kBlock;
    blockLeast_.resize(blocks);
    std::size_t nearestBlock = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint16_t* block = bounds + b * kBlock;
        const std::size_t size = std::min(kBlock, existing - b * kBlock);
        std::uint16_t least = std::numeric_limits<std::uint16_t>::max();
        for (std::size_t e = 0; e < size; ++e) {
            least = std::min(least, block[e]);
        }
        blockLeast_[b] = least;
        nearestBlock = least < blockLeast_[nearestBlock] ? b : nearestBlock;
    }
    const std::uint16_t* block = bounds + nearestBlock * kBlock;
    const std::size_t first =
        nearestBlock * kBlock +
        static_cast<std::size_t>(std::find(block, block + kBlock, blockLeast_[nearestBlock]) -
                                 block);
    double best = existingSum(j, first);
    const auto unit = static_cast<double>(tables_.boundUnit);
    // Bounds up to the limit may still be nearer; an infinite sum leaves every one.
    const auto limitOf = [&](double sum) {
        return sum == kNotMeasurable ? std::numeric_limits<std::uint32_t>::max()
                                     : static_cast<std::uint32_t>(sum * unit);
    };
    std::uint32_t limit = limitOf(best);
    for (std::size_t b = 0; b < blocks; ++b) {
        if (blockLeast_[b] > limit) {
            continue;
        }
        const std::size_t end = std::min(b * kBlock + kBlock, existing);
        for (std::size_t e = b * kBlock; e < end; ++e) {
            if (bounds[e] > limit || e == first) {
                continue;
            }
            const double sum = existingSum(j, e);
            if (sum < best) {
                best = sum;
                limit = limitOf(best);
            }
        }
    }
    // Dividing by the count keeps the order of the sums, so the smallest sum gives the smallest
    // distance.
    existingNearest_[j] = best / static_cast<double>(count);
}

// Where most records moved in a dimension, every row of it is written again; else each moved
// record's row, and its share in the others' rows.
void CandidateBatchScorer::refreshShares() {
    const std::size_t n = tables_.batchSize;
    const std::size_t count = tables_.dimensions.size();
    movedDimensions_.clear();
    for (const auto& [j, t] : moved_) {
        rowMoved_[j * count + t] = 1;
        if (movedIn_[t]++ == 0) {
            movedDimensions_.push_back(t);
        }
    }
    for (const std::size_t t : movedDimensions_) {
        const double* shares = tables_.dimensions[t].batch.data();
        const std::size_t* held = entriesByDimension_.data() + t * n;
        const bool whole = 2 * movedIn_[t] > n;
        for (std::size_t j = 0; j < n; ++j) {
            if (!whole && !rowMoved_[j * count + t]) {
                continue;
            }
            double* row = recordShares_.data() + (j * count + t) * stride_;
            for (std::size_t b = 0; b < n; ++b) {
                row[b] = shares[held[j] * n + held[b]];
            }
            for (std::size_t b = 0; b < n && !whole; ++b) {
                if (!rowMoved_[b * count + t]) {
                    recordShares_[(b * count + t) * stride_ + j] = shares[held[b] * n + held[j]];
                }
            }
        }
        movedIn_[t] = 0;
    }
    for (const auto& [j, t] : moved_) {
        rowMoved_[j * count + t] = 0;
    }
}

// Distances are symmetric, and so is each dimension's table of shares: a changed record's
// distances to all others are summed from its own rows of shares, in dimension order, a block of
// records side by side.
void CandidateBatchScorer::measurePairs() {
    const std::size_t n = tables_.batchSize;
    const std::size_t count = tables_.dimensions.size();
    for (std::size_t a = 0; a < n; ++a) {
        if (!changed_[a]) {
            continue;
        }
        const double* rows = recordShares_.data() + a * count * stride_;
        for (std::size_t first = 0; first < n; first += kPairBlock) {
            double sums[kPairBlock] = {};
            for (std::size_t t = 0; t < count; ++t) {
                const double* row = rows + t * stride_ + first;
                for (std::size_t k = 0; k < kPairBlock; ++k) {
                    sums[k] += row[k];
                }
            }
            for (std::size_t b = first; b < std::min(n, first + kPairBlock); ++b) {
                if (b != a) {
                    const double distance =
                        count == 0 ? 0.0 : sums[b - first] / static_cast<double>(count);
                    pairDistances_[a * n + b] = distance;
                    pairDistances_[b * n + a] = distance;
                }
            }
        }
    }
}

void CandidateBatchScorer::measureChanges(const Arrangement& arrangement,
                                          std::span<const std::size_t> columns) {
    const std::size_t n = tables_.batchSize;
    noteChanges(arrangement, columns);
    keptRecords_.clear();
    keptRows_.clear();
    keptMissing_.clear();
    keptTaken_.clear();
    keptDimensionEntries_.clear();
    moved_.clear();
    keptExistingNearest_.clear();
    keptSumsSide_.clear();
    keptPairDistances_.clear();
    for (std::size_t j = 0; j < n; ++j) {
        if (changed_[j]) {
            keepRecord(j);
            measureRecord(j, columns);
        }
    }
    refreshShares();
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
        if (missing_[j] == 0) {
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
    const CandidateExistingValues existingValues(plans, existingRecords);
    const CandidateBatchTables tables(batch.size(), plans, existingValues,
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
