#include "candidates/CandidateBatchTables.h"

#include "candidates/CandidateCoverageSignature.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tonvik {

namespace {

CandidateBatchTables::SignaturePart
signaturePart(const CandidateTargetPlan& plan, std::size_t index, std::size_t column,
              const std::vector<const CandidateTargetValue*>& values) {
    CandidateBatchTables::SignaturePart part;
    part.plan = index;
    part.column = column;
    // The entries with a token are ordered by it, and each distinct token moves to the list
    // once: the texts are long and many.
    std::vector<std::optional<std::string>> entryTokens;
    std::vector<std::size_t> order;
    for (const CandidateTargetValue* value : values) {
        entryTokens.push_back(candidateCoverageToken(plan, value));
        if (entryTokens.back()) {
            order.push_back(entryTokens.size() - 1);
        }
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return *entryTokens[a] < *entryTokens[b]; });
    part.tokenOfEntry.assign(values.size(), -1);
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::string& token = *entryTokens[order[k]];
        if (part.tokens.empty() || part.tokens.back() != token) {
            part.tokens.push_back(std::move(token));
        }
        part.tokenOfEntry[order[k]] = static_cast<std::int32_t>(part.tokens.size() - 1);
    }
    return part;
}

// The finest power of two whose multiples, one per dimension, add up within 16 bits.
std::uint32_t boundUnitFor(std::size_t dimensions) {
    std::uint32_t unit = 128;
    while (unit > 0 && dimensions * unit > std::numeric_limits<std::uint16_t>::max()) {
        unit /= 2;
    }
    return unit;
}

// For each entry, the first entry with an equal value (itself when none is before it).
std::vector<std::size_t> firstEqualEntries(const std::vector<const CandidateTargetValue*>& column) {
    std::vector<std::size_t> first(column.size());
    for (std::size_t a = 0; a < column.size(); ++a) {
        first[a] = a;
        for (std::size_t b = 0; b < a; ++b) {
            // The values differ first, if at all: their target is the column's.
            if (first[b] == b &&
                (column[a] == column[b] ||
                 (column[a] && column[b] && column[a]->value.value == column[b]->value.value &&
                  *column[a] == *column[b]))) {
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
    : batchSize(batchSize), existingCount(existingValues.recordCount()),
      existingValues(existingValues), boundUnit(boundUnitFor(dimensionSet.size())) {
    for (std::size_t p = 0; p < plans.size(); ++p) {
        if (plans[p].active) {
            signatureParts.push_back(signaturePart(plans[p], p, sources[p], columns[sources[p]]));
        }
    }

    collectTakenSignatures(existingSignatures);
    for (const std::size_t index : dimensionSet) {
        dimensions.push_back(
            dimension(plans[index], index, sources[index], columns[sources[index]]));
    }
}

// A taken signature can only meet the batch when each of its tokens is one the batch has. The
// taken signatures are in signature order, so those that start with one of the batch's first
// tokens lie together, and are found without reading the others; the rows come out in
// signature order too.
void CandidateBatchTables::collectTakenSignatures(const TakenCoverageSignatures& taken) {
    if (width() == 0) {
        return; // every taken signature has a token
    }
    const auto firstBefore = [](const CandidateCoverageSignature* signature,
                                const std::string& token) { return signature->front() < token; };
    const auto firstAfter = [](const std::string& token,
                               const CandidateCoverageSignature* signature) {
        return token < signature->front();
    };
    const std::vector<std::string>& firstTokens = signatureParts[0].tokens;
    std::vector<std::uint32_t> row(width());
    for (std::size_t t = 0; t < firstTokens.size(); ++t) {
        const auto from = std::lower_bound(taken.begin(), taken.end(), firstTokens[t], firstBefore);
        const auto to = std::upper_bound(from, taken.end(), firstTokens[t], firstAfter);
        row[0] = static_cast<std::uint32_t>(t);
        for (auto it = from; it != to; ++it) {
            const CandidateCoverageSignature& signature = **it;
            if (signature.size() != width()) {
                continue;
            }
            std::size_t k = 1;
            for (; k < width(); ++k) {
                const std::vector<std::string>& tokens = signatureParts[k].tokens;
                const auto found = std::lower_bound(tokens.begin(), tokens.end(), signature[k]);
                if (found == tokens.end() || *found != signature[k]) {
                    break;
                }
                row[k] = static_cast<std::uint32_t>(found - tokens.begin());
            }
            if (k == width()) {
                takenSignatures.insert(takenSignatures.end(), row.begin(), row.end());
                ++takenCount;
            }
        }
    }
}

CandidateBatchTables::Dimension
CandidateBatchTables::dimension(const CandidateTargetPlan& plan, std::size_t index,
                                std::size_t columnIndex,
                                const std::vector<const CandidateTargetValue*>& column) const {
    Dimension dimension;
    dimension.plan = index;
    dimension.column = columnIndex;
    const CandidateDimensionMeasure measure(plan);
    const auto share = [&](const CandidateTargetValue* a, const CandidateTargetValue* b) {
        return measure(a, b).value_or(kNotMeasurable);
    };
    // Entries that hold equal values (a few pills among many records) measure the same
    // towards everything: each is measured as the first of its kind, and a share is the same
    // both ways, so each pair of distinct entries is measured once.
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

    dimension.byCoordinate = measure.kind() == CandidateDimensionMeasure::Kind::continuous;
    dimension.width = measure.width();
    if (existingCount == 0) {
        return dimension; // a first batch is measured against itself only
    }
    const std::vector<const CandidateTargetValue*>& groups = existingValues.groupValues(index);
    dimension.groupCount = groups.size();
    for (const CandidateTargetValue* value : column) {
        dimension.entryCounts.push_back(candidateValueCountsInDistance(value));
        dimension.entryCoordinates.push_back(value && value->value.distanceCoordinate
                                                 ? *value->value.distanceCoordinate
                                                 : std::numeric_limits<double>::quiet_NaN());
    }
    if (!dimension.byCoordinate) {
        dimension.groupShares.resize(entries * groups.size());
        for (std::size_t a = 0; a < entries; ++a) {
            for (std::size_t g = 0; g < groups.size(); ++g) {
                dimension.groupShares[a * groups.size() + g] =
                    first[a] == a ? share(column[a], groups[g])
                                  : dimension.groupShares[first[a] * groups.size() + g];
            }
        }
    }
    fillBoundRows(dimension, first);
    return dimension;
}

// A bound in units never exceeds the share it stands for: a share in [0, 1] times a power of
// two is exact, and its whole part is not above it; a share of a range is bounded from its
// coordinates directly, through a factor a little smaller than unit / width, which keeps the
// product below the share's own rounding. Infinite shares are bounded by the whole unit.
void CandidateBatchTables::fillBoundRows(Dimension& dimension,
                                         const std::vector<std::size_t>& first) const {
    const std::size_t entries = first.size();
    std::vector<std::size_t> distinct;
    dimension.boundRowOfEntry.resize(entries);
    for (std::size_t a = 0; a < entries; ++a) {
        if (first[a] == a) {
            dimension.boundRowOfEntry[a] = distinct.size();
            distinct.push_back(a);
        } else {
            dimension.boundRowOfEntry[a] = dimension.boundRowOfEntry[first[a]];
        }
    }
    const auto unit = static_cast<double>(boundUnit);
    const auto whole = [&](double units) {
        return static_cast<std::uint8_t>(units < unit ? units : unit);
    };
    std::vector<std::uint8_t> groupBounds(distinct.size() * dimension.groupCount);
    for (std::size_t k = 0; k < distinct.size() && !dimension.byCoordinate; ++k) {
        for (std::size_t g = 0; g < dimension.groupCount; ++g) {
            groupBounds[k * dimension.groupCount + g] =
                whole(dimension.groupShares[distinct[k] * dimension.groupCount + g] * unit);
        }
    }
    // The dimension's column of the existing records' values, read once for all its rows. The
    // count is a local: rows of bytes could hold any member.
    const std::size_t existing = existingCount;
    std::vector<double> coordinates(existing);
    std::vector<double> counted(existing); // 1: the value adds to distances, else 0
    std::vector<std::int32_t> groups(existing);
    for (std::size_t e = 0; e < existing; ++e) {
        const CandidateMeasuredValue& value = existingValues.measuredOf(e)[dimension.plan];
        coordinates[e] = value.coordinate;
        counted[e] = value.group != 0 ? 1.0 : 0.0;
        groups[e] = value.group;
    }
    const double scale = unit / dimension.width * (1.0 - 0x1p-20);
    dimension.boundRows.assign(distinct.size() * existing, 0);
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        std::uint8_t* row = dimension.boundRows.data() + k * existing;
        if (!dimension.byCoordinate) {
            const std::uint8_t* bounds = groupBounds.data() + k * dimension.groupCount;
            for (std::size_t e = 0; e < existing; ++e) {
                row[e] = bounds[static_cast<std::size_t>(groups[e])];
            }
        } else if (dimension.entryCounts[distinct[k]]) {
            const double coordinate = dimension.entryCoordinates[distinct[k]];
            // Units capped first (not a number: the whole unit), so that the factor of a value
            // that adds nothing meets a number.
            for (std::size_t e = 0; e < existing; ++e) {
                const double units = std::fabs(coordinate - coordinates[e]) * scale;
                row[e] = static_cast<std::uint8_t>((units < unit ? units : unit) * counted[e]);
            }
        }
    }
}

std::vector<double> CandidateBatchTables::existingShares(std::size_t t) const {
    const Dimension& dimension = dimensions[t];
    const std::size_t entries = dimension.entryCounts.size();
    std::vector<double> shares(entries * existingCount);
    for (std::size_t e = 0; e < existingCount; ++e) {
        const CandidateMeasuredValue& value = existingValues.measuredOf(e)[dimension.plan];
        for (std::size_t a = 0; a < entries; ++a) {
            shares[a * existingCount + e] = existingShare(dimension, a, value);
        }
    }
    return shares;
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
