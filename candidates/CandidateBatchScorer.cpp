#include "candidates/CandidateBatchScorer.h"

#include "candidates/CandidateCoverageSignature.h"

#include <algorithm>

namespace tonvik {

namespace {

bool rowLess(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
    return std::lexicographical_compare(a, a + width, b, b + width);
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
        const auto cell = [&](const CandidateTargetValue* a, const CandidateTargetValue* b) {
            const std::optional<double> distance = candidateDimensionDistance(plan, a, b);
            return distance ? Cell{*distance, true} : Cell{0.0, false};
        };
        for (const CandidateTargetValue* a : column) {
            for (const CandidateTargetValue* b : column) {
                dimension.batch.push_back(cell(a, b));
            }
            for (const CandidateRecord& record : existingRecords) {
                dimension.existing.push_back(
                    cell(a, findCandidateTargetValue(record.values, plan.targetId)));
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
        if (rowLess(&takenSignatures_[middle * width], tokens, width)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < takenCount_ && !rowLess(tokens, &takenSignatures_[low * width], width);
}

template <typename CellOf>
std::optional<double> CandidateBatchScorer::averageOverDimensions(CellOf cellOf) const {
    if (dimensions_.empty()) {
        return 0.0;
    }
    // Summed in dimension order, as candidateValueDistance does, so the numbers are the same.
    double sum = 0.0;
    bool measurable = true;
    for (const Dimension& dimension : dimensions_) {
        const Cell& cell = cellOf(dimension);
        measurable = measurable && cell.measurable;
        sum += cell.distance;
    }
    if (!measurable) {
        return std::nullopt;
    }
    return sum / static_cast<double>(dimensions_.size());
}

std::optional<double> CandidateBatchScorer::batchDistance(const Arrangement& arrangement,
                                                          std::size_t a, std::size_t b) const {
    return averageOverDimensions([&](const Dimension& dimension) -> const Cell& {
        const std::vector<std::int32_t>& entries = arrangement[dimension.column];
        return dimension.batch[static_cast<std::size_t>(entries[a]) * batchSize_ +
                               static_cast<std::size_t>(entries[b])];
    });
}

std::optional<double> CandidateBatchScorer::existingDistance(const Arrangement& arrangement,
                                                             std::size_t a, std::size_t e) const {
    return averageOverDimensions([&](const Dimension& dimension) -> const Cell& {
        const auto entry = static_cast<std::size_t>(arrangement[dimension.column][a]);
        return dimension.existing[entry * existingCount_ + e];
    });
}

void CandidateBatchScorer::score(const Arrangement& arrangement, Score& out) const {
    const std::size_t n = batchSize_;
    const std::size_t width = signatureParts_.size();

    out.collisions = 0;
    rows_.resize(n * width);
    order_.clear();
    for (std::size_t j = 0; j < n; ++j) {
        bool present = true;
        for (std::size_t k = 0; k < width && present; ++k) {
            const SignaturePart& part = signatureParts_[k];
            const std::int32_t token =
                part.tokenOfEntry[static_cast<std::size_t>(arrangement[part.column][j])];
            present = token >= 0;
            rows_[j * width + k] = static_cast<std::uint32_t>(token);
        }
        if (present) {
            order_.push_back(j);
        } else {
            ++out.collisions;
        }
    }
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return rowLess(&rows_[a * width], &rows_[b * width], width);
    });
    out.signatureTokens.clear();
    const std::uint32_t* previous = nullptr;
    for (const std::size_t j : order_) {
        const std::uint32_t* row = &rows_[j * width];
        out.signatureTokens.insert(out.signatureTokens.end(), row, row + width);
        // Equal signatures sit side by side: all of a taken one collide, else all but the first.
        const bool repeat = previous && std::equal(row, row + width, previous);
        if (repeat || takenSignature(row)) {
            ++out.collisions;
        }
        previous = row;
    }
    out.signatureCount = order_.size();

    if (n == 1 && existingCount_ == 0) {
        out.minimumDistance = 1.0;
        out.meanNearestDistance = 1.0;
        return;
    }
    nearest_.assign(n, 1.0);
    measured_.assign(n, 0);
    const auto lower = [&](std::size_t j, const std::optional<double>& distance) {
        if (distance) {
            measured_[j] = 1;
            nearest_[j] = std::min(nearest_[j], *distance);
        }
    };
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t e = 0; e < existingCount_; ++e) {
            lower(j, existingDistance(arrangement, j, e));
        }
    }
    // Distances are symmetric: each pair of the batch is measured once.
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
            const std::optional<double> distance = batchDistance(arrangement, a, b);
            lower(a, distance);
            lower(b, distance);
        }
    }
    out.minimumDistance = 1.0;
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        if (measured_[j]) {
            out.minimumDistance = std::min(out.minimumDistance, nearest_[j]);
            sum += nearest_[j];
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
    const CandidateBatchScorer scorer(batch.size(), plans, existingRecords, existingSignatures,
                                      columns, sources,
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
