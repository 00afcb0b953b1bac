#include "candidates/CandidateBatchTables.h"

#include "candidates/CandidateCoverageSignature.h"

#include <algorithm>
#include <optional>

namespace tonvik {

namespace {

CandidateBatchTables::SignaturePart
signaturePart(const CandidateTargetPlan& plan, std::size_t index, std::size_t column,
              const std::vector<const CandidateTargetValue*>& values) {
    CandidateBatchTables::SignaturePart part;
    part.plan = index;
    part.column = column;
    std::vector<std::optional<std::string>> entryTokens;
    for (const CandidateTargetValue* value : values) {
        entryTokens.push_back(candidateCoverageToken(plan, value));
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
    return part;
}

// For each entry, the first entry with an equal value (itself when none is before it).
std::vector<std::size_t> firstEqualEntries(const std::vector<const CandidateTargetValue*>& column) {
    std::vector<std::size_t> first(column.size());
    for (std::size_t a = 0; a < column.size(); ++a) {
        first[a] = a;
        for (std::size_t b = 0; b < a; ++b) {
            if (first[b] == b &&
                (column[a] == column[b] || (column[a] && column[b] && *column[a] == *column[b]))) {
                first[a] = b;
                break;
            }
        }
    }
    return first;
}

} // namespace

CandidateBatchTables::CandidateBatchTables(
    std::size_t batchSize, const std::vector<CandidateTargetPlan>& plans,
    const CandidateExistingValues& existingValues,
    const TakenCoverageSignatures& existingSignatures,
    const std::vector<std::vector<const CandidateTargetValue*>>& columns,
    const std::vector<std::size_t>& sources, const CandidateDistanceDimensionSet& dimensionSet)
    : batchSize(batchSize), existingCount(existingValues.recordCount()) {
    for (std::size_t p = 0; p < plans.size(); ++p) {
        if (plans[p].active) {
            signatureParts.push_back(signaturePart(plans[p], p, sources[p], columns[sources[p]]));
        }
    }

    // A taken signature can only meet the batch when each of its tokens is one the batch has.
    // The set's order already is the signature order, and so the order of the rows.
    for (const CandidateCoverageSignature* taken : existingSignatures) {
        const CandidateCoverageSignature& signature = *taken;
        if (signature.size() != width()) {
            continue;
        }
        std::vector<std::uint32_t> row;
        for (std::size_t k = 0; k < width(); ++k) {
            const std::vector<std::string>& tokens = signatureParts[k].tokens;
            const auto found = std::lower_bound(tokens.begin(), tokens.end(), signature[k]);
            if (found == tokens.end() || *found != signature[k]) {
                break;
            }
            row.push_back(static_cast<std::uint32_t>(found - tokens.begin()));
        }
        if (row.size() == width()) {
            takenSignatures.insert(takenSignatures.end(), row.begin(), row.end());
            ++takenCount;
        }
    }

    for (const std::size_t index : dimensionSet) {
        const CandidateTargetPlan& plan = plans[index];
        Dimension dimension;
        dimension.plan = index;
        dimension.column = sources[index];
        const std::vector<const CandidateTargetValue*>& column = columns[dimension.column];
        const CandidateDimensionMeasure measure(plan);
        const auto share = [&](const CandidateTargetValue* a, const CandidateTargetValue* b) {
            return measure(a, b).value_or(kNotMeasurable);
        };
        const std::vector<const CandidateTargetValue*>& existing = existingValues.ofPlan(index);
        // Entries that hold equal values (a few pills among many records) measure the same
        // towards everything: each is measured as the first of its kind, and a share is the
        // same both ways, so each pair of distinct entries is measured once.
        const std::size_t entries = column.size();
        const std::vector<std::size_t> first = firstEqualEntries(column);
        dimension.batch.resize(entries * entries);
        for (std::size_t a = 0; a < entries; ++a) {
            for (std::size_t b = a; b < entries; ++b) {
                const double measured = first[a] == a && first[b] == b
                                            ? share(column[a], column[b])
                                            : dimension.batch[first[a] * entries + first[b]];
                dimension.batch[a * entries + b] = measured;
                dimension.batch[b * entries + a] = measured;
            }
        }
        // Each existing value is read once for all the entries it is measured against.
        dimension.existing.resize(entries * existingCount);
        for (std::size_t e = 0; e < existingCount; ++e) {
            for (std::size_t a = 0; a < entries; ++a) {
                if (first[a] == a) {
                    dimension.existing[a * existingCount + e] = share(column[a], existing[e]);
                }
            }
        }
        for (std::size_t a = 0; a < entries; ++a) {
            if (first[a] != a) {
                const auto row = [&](std::size_t entry) {
                    return dimension.existing.begin() +
                           static_cast<std::ptrdiff_t>(entry * existingCount);
                };
                std::copy_n(row(first[a]), existingCount, row(a));
            }
        }
        dimensions.push_back(std::move(dimension));
    }
}

bool CandidateBatchTables::takenSignature(const std::uint32_t* tokens) const {
    std::size_t low = 0;
    std::size_t high = takenCount;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (tokenRowLess(takenSignatures.data() + middle * width(), tokens, width())) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < takenCount &&
           !tokenRowLess(tokens, takenSignatures.data() + low * width(), width());
}

std::optional<CandidateCoverageSignature>
CandidateBatchTables::recordSignature(const std::vector<std::vector<std::int32_t>>& arrangement,
                                      std::size_t j) const {
    CandidateCoverageSignature signature;
    signature.reserve(width());
    for (const SignaturePart& part : signatureParts) {
        const std::int32_t token =
            part.tokenOfEntry[static_cast<std::size_t>(arrangement[part.column][j])];
        if (token < 0) {
            return std::nullopt;
        }
        signature.push_back(part.tokens[static_cast<std::size_t>(token)]);
    }
    return signature;
}

std::vector<CandidateCoverageSignature>
CandidateBatchTables::signatureTexts(const std::vector<std::uint32_t>& tokens,
                                     std::size_t count) const {
    std::vector<CandidateCoverageSignature> signatures(count);
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t k = 0; k < width(); ++k) {
            signatures[s].push_back(signatureParts[k].tokens[tokens[s * width() + k]]);
        }
    }
    return signatures;
}

} // namespace tonvik
