#include "candidates/CandidateBatchScorer.h"

#include "candidates/CandidateCoverageSignature.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

// Measurable shares and distances lie in [0, 1]; infinity marks the ones that cannot be
// measured, so that sums and minimums carry it along.
constexpr double kNotMeasurable = std::numeric_limits<double>::infinity();

// Rows are a few tokens wide: plain loops beat library calls here. With no active plan they
// are no tokens wide, so rows are addressed as data() + offset, never through an element.
bool rowLess(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        if (a[k] != b[k]) {
            return a[k] < b[k];
        }
    }
    return false;
}

bool rowEqual(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        if (a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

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

CandidateBatchScorer::CandidateBatchScorer(
    std::size_t batchSize, const std::vector<CandidateTargetPlan>& plans,
    const std::vector<CandidateRecord>& existingRecords,
    const std::set<CandidateCoverageSignature>& existingSignatures,
    const std::vector<std::vector<const CandidateTargetValue*>>& columns,
    const std::vector<std::size_t>& sources, const CandidateDistanceDimensionSet& dimensions)
    : batchSize_(batchSize), existingCount_(existingRecords.size()) {
    for (std::size_t p = 0; p < plans.size(); ++p) {
        if (!plans[p].active) {
            continue;
        }
        SignaturePart part;
        part.column = sources[p];
        std::vector<std::optional<std::string>> entryTokens;
        for (const CandidateTargetValue* value : columns[part.column]) {
            entryTokens.push_back(candidateCoverageToken(plans[p], value));
            if (entryTokens.back()) {
                part.tokens.push_back(*entryTokens.back());
            }
        }
        std::sort(part.tokens.begin(), part.tokens.end());
        part.tokens.erase(std::unique(part.tokens.begin(), part.tokens.end()), part.tokens.end());
        for (const std::optional<std::string>& token : entryTokens) {
            part.tokenOfEntry.push_back(
                token ? static_cast<std::int32_t>(
                            std::lower_bound(part.tokens.begin(), part.tokens.end(), *token) -
                            part.tokens.begin())
                      : -1);
        }
        signatureParts_.push_back(std::move(part));
    }

    // A taken signature can only meet the batch when each of its tokens is one the batch has.
    const std::size_t width = signatureParts_.size();
    std::vector<std::vector<std::uint32_t>> taken;
    for (const CandidateCoverageSignature& signature : existingSignatures) {
        if (signature.size() != width) {
            continue;
        }
        std::vector<std::uint32_t> row;
        for (std::size_t k = 0; k < width; ++k) {
            const std::vector<std::string>& tokens = signatureParts_[k].tokens;
            const auto found = std::lower_bound(tokens.begin(), tokens.end(), signature[k]);
            if (found == tokens.end() || *found != signature[k]) {
                break;
            }
            row.push_back(static_cast<std::uint32_t>(found - tokens.begin()));
        }
        if (row.size() == width) {
            taken.push_back(std::move(row));
        }
    }
    // The set's order already is the signature order, and so the order of the rows.
    takenCount_ = taken.size();
    for (const std::vector<std::uint32_t>& row : taken) {
        takenSignatures_.insert(takenSignatures_.end(), row.begin(), row.end());
    }

    for (const std::size_t index : dimensions) {
        const CandidateTargetPlan& plan = plans[index];
        Dimension dimension;
        dimension.column = sources[index];
        const std::vector<const CandidateTargetValue*>& column = columns[dimension.column];
        const auto share = [&](const CandidateTargetValue* a, const CandidateTargetValue* b) {
            return candidateDimensionDistance(plan, a, b).value_or(kNotMeasurable);
        };
        for (const CandidateTargetValue* a : column) {
            for (const CandidateTargetValue* b : column) {
                dimension.batch.push_back(share(a, b));
            }
            for (const CandidateRecord& record : existingRecords) {
                dimension.existing.push_back(
                    share(a, findCandidateTargetValue(record.values, plan.targetId)));
            }
        }
        dimensions_.push_back(std::move(dimension));
    }
}

bool CandidateBatchScorer::takenSignature(const std::uint32_t* tokens) const {
    const std::size_t width = signatureParts_.size();
    std::size_t low = 0;
    std::size_t high = takenCount_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (rowLess(takenSignatures_.data() + middle * width, tokens, width)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < takenCount_ && !rowLess(tokens, takenSignatures_.data() + low * width, width);
}

void CandidateBatchScorer::noteChanges(const Arrangement& arrangement) {
    const std::size_t n = batchSize_;
    const std::size_t count = dimensions_.size();
    if (scored_.empty()) {
        scored_ = arrangement;
        changed_.assign(n, 1);
        rows_.assign(n * signatureParts_.size(), 0);
        present_.assign(n, 0);
        taken_.assign(n, 0);
        entries_.assign(n * count, 0);
        batchRows_.assign(n * count, nullptr);
        existingNearest_.assign(n, kNotMeasurable);
        pairDistances_.assign(n * n, kNotMeasurable);
        sums_.assign(existingCount_, 0.0);
        return;
    }
    std::fill(changed_.begin(), changed_.end(), 0);
    for (std::size_t c = 0; c < arrangement.size(); ++c) {
        const std::int32_t* now = arrangement[c].data();
        std::int32_t* before = scored_[c].data();
        for (std::size_t j = 0; j < n; ++j) {
            if (now[j] != before[j]) {
                changed_[j] = 1;
                before[j] = now[j];
            }
        }
    }
}

// The record's signature, and its nearest existing record: each existing record's shares are
// summed in dimension order, as candidateValueDistance sums them, so the numbers are the same.
void CandidateBatchScorer::measureRecord(std::size_t j) {
    const std::size_t width = signatureParts_.size();
    bool present = true;
    for (std::size_t k = 0; k < width && present; ++k) {
        const SignaturePart& part = signatureParts_[k];
        const std::int32_t token =
            part.tokenOfEntry[static_cast<std::size_t>(scored_[part.column][j])];
        present = token >= 0;
        rows_[j * width + k] = static_cast<std::uint32_t>(token);
    }
    present_[j] = present;
    taken_[j] = present && takenSignature(rows_.data() + j * width);

    const std::size_t count = dimensions_.size();
    std::fill(sums_.begin(), sums_.end(), 0.0);
    for (std::size_t t = 0; t < count; ++t) {
        const Dimension& dimension = dimensions_[t];
        const auto entry = static_cast<std::size_t>(scored_[dimension.column][j]);
        entries_[j * count + t] = entry;
        batchRows_[j * count + t] = dimension.batch.data() + entry * batchSize_;
        const double* shares = dimension.existing.data() + entry * existingCount_;
        for (std::size_t e = 0; e < existingCount_; ++e) {
            sums_[e] += shares[e];
        }
    }
    double nearest = kNotMeasurable;
    for (const double sum : sums_) {
        nearest = std::min(nearest, count == 0 ? 0.0 : sum / static_cast<double>(count));
    }
    existingNearest_[j] = nearest;
}

// Distances are symmetric: each pair is measured once, from its smaller record.
void CandidateBatchScorer::measurePair(std::size_t a, std::size_t b) {
    const std::size_t n = batchSize_;
    const std::size_t count = dimensions_.size();
    const double* const* rows = batchRows_.data() + a * count;
    const std::size_t* entries = entries_.data() + b * count;
    double sum = 0.0;
    for (std::size_t t = 0; t < count; ++t) {
        sum += rows[t][entries[t]];
    }
    const double distance = count == 0 ? 0.0 : sum / static_cast<double>(count);
    pairDistances_[a * n + b] = distance;
    pairDistances_[b * n + a] = distance;
}

void CandidateBatchScorer::measureChanges(const Arrangement& arrangement) {
    const std::size_t n = batchSize_;
    noteChanges(arrangement);
    for (std::size_t j = 0; j < n; ++j) {
        if (changed_[j]) {
            measureRecord(j);
        }
    }
    for (std::size_t a = 0; a < n; ++a) {
        if (!changed_[a]) {
            continue;
        }
        for (std::size_t b = 0; b < n; ++b) {
            if (b != a && !(changed_[b] && b < a)) { // a pair of two changed records once
                measurePair(std::min(a, b), std::max(a, b));
            }
        }
    }
}

// Counts collisions as the whole batch does, and takes the smallest distance the first records
// already show: a record's nearest neighbour can only come closer as records join.
CandidateBatchScorer::PrefixQuality
CandidateBatchScorer::prefixQuality(const Arrangement& arrangement, std::size_t count) {
    const std::size_t n = batchSize_;
    const std::size_t width = signatureParts_.size();
    measureChanges(arrangement);
    PrefixQuality quality;
    // Each pair is looked at once, from its later record.
    for (std::size_t j = 0; j < count; ++j) {
        bool repeat = false;
        double nearest = existingNearest_[j];
        for (std::size_t i = 0; i < j; ++i) {
            repeat = repeat || (present_[i] && rowEqual(rows_.data() + i * width,
                                                        rows_.data() + j * width, width));
            nearest = std::min(nearest, pairDistances_[j * n + i]);
        }
        if (!present_[j] || taken_[j] || repeat) {
            ++quality.collisions;
        }
        quality.minimumDistance = std::min(quality.minimumDistance, nearest);
    }
    return quality;
}

void CandidateBatchScorer::score(const Arrangement& arrangement, Score& out) {
    const std::size_t n = batchSize_;
    const std::size_t width = signatureParts_.size();
    measureChanges(arrangement);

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
        return rowLess(rows_.data() + a * width, rows_.data() + b * width, width);
    });
    out.signatureTokens.resize(order_.size() * width);
    std::uint32_t* tokens = out.signatureTokens.data();
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const std::uint32_t* row = rows_.data() + order_[k] * width;
        tokens = std::copy(row, row + width, tokens);
        // Equal signatures sit side by side: all of a taken one collide, else all but the first.
        const bool repeat = k > 0 && rowEqual(row, rows_.data() + order_[k - 1] * width, width);
        if (repeat || taken_[order_[k]]) {
            ++out.collisions;
        }
    }
    out.signatureCount = order_.size();

    if (n == 1 && existingCount_ == 0) {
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

std::vector<CandidateCoverageSignature>
CandidateBatchScorer::signatureTexts(const Score& score) const {
    const std::size_t width = signatureParts_.size();
    std::vector<CandidateCoverageSignature> signatures(score.signatureCount);
    for (std::size_t s = 0; s < score.signatureCount; ++s) {
        for (std::size_t k = 0; k < width; ++k) {
            signatures[s].push_back(
                signatureParts_[k].tokens[score.signatureTokens[s * width + k]]);
        }
    }
    return signatures;
}

bool betterBatchScore(const CandidateBatchScorer::Score& a, const CandidateBatchScorer::Score& b) {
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

bool prefixCannotBeat(const CandidateBatchScorer::PrefixQuality& prefix,
                      const CandidateBatchScorer::Score& best) {
    if (prefix.collisions != best.collisions) {
        return prefix.collisions > best.collisions;
    }
    return best.minimumDistance - prefix.minimumDistance > 1e-12;
}

namespace detail {

BatchScore scoreBatch(const std::vector<CandidateTargetPlan>& plans,
                      const std::vector<CandidateRecord>& existingRecords,
                      const std::set<CandidateCoverageSignature>& existingSignatures,
                      const std::vector<CandidateRecord>& batch) {
    std::vector<std::vector<const CandidateTargetValue*>> columns;
    std::vector<std::size_t> sources;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        std::vector<const CandidateTargetValue*> column;
        for (const CandidateRecord& record : batch) {
            column.push_back(findCandidateTargetValue(record.values, plans[p].targetId));
        }
        columns.push_back(std::move(column));
        sources.push_back(p);
    }
    CandidateBatchScorer scorer(batch.size(), plans, existingRecords, existingSignatures, columns,
                                sources,
                                candidateDistanceDimensions(plans, existingRecords, batch));
    CandidateBatchScorer::Score score;
    scorer.score(identityArrangement(plans.size(), batch.size()), score);
    return {score.collisions, score.minimumDistance, score.meanNearestDistance,
            scorer.signatureTexts(score)};
}

bool betterScore(const BatchScore& a, const BatchScore& b) {
    if (const std::optional<bool> decided = batchQualityDecides(a, b)) {
        return *decided;
    }
    return a.signatures < b.signatures;
}

} // namespace detail

} // namespace tonvik
