#pragma once

#include "candidates/CandidateDistance.h"
#include "candidates/CandidateExistingValues.h"
#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"
#include "candidates/TakenCoverageSignatures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// Measurable shares and distances lie in [0, 1]; infinity marks the ones that cannot be
// measured, so that sums and minimums carry it along.
inline constexpr double kNotMeasurable = std::numeric_limits<double>::infinity();

// Everything a batch search looks up, computed once from the values the batch holds: each
// target's tokens as numbers and each dimension's shares between entries, so that scoring an
// arrangement of the batch costs only table look-ups. Towards the many existing records a
// dimension keeps what measures an entry against each of them, and whole lower bounds of those
// shares, small enough to be read again and again.
struct CandidateBatchTables {
    // A dimension's share of a pair's distance, infinite when the pair cannot be measured on it,
    // so that a sum over the dimensions is infinite exactly when some share is missing.
    struct Dimension {
        std::size_t plan = 0;
        std::size_t column = 0;
        std::vector<double> batch; // entry x entry
        // Towards an existing record: a range measures the entry's distance coordinate (NaN:
        // none) against the record's; other measures read the entry's share towards the
        // record's group.
        bool byCoordinate = false;
        double width = 0.0;
        std::vector<double> entryCoordinates;
        std::vector<char> entryCounts; // the entry adds to distances
        std::size_t groupCount = 0;
        std::vector<double> groupShares; // entry x group
        // Per entry, a row of lower bounds of its shares towards the existing records, in
        // units of 1 / boundUnit; entries with equal values share a row.
        std::vector<std::uint8_t> boundRows;
        std::vector<std::size_t> boundRowOfEntry;
    };
    // One per active plan, in plan order. Token numbers follow the tokens' byte order, so rows
    // of token numbers sort as the signatures do.
    struct SignaturePart {
        std::size_t plan = 0;
        std::size_t column = 0;
        std::vector<std::int32_t> tokenOfEntry; // -1: the entry has no token
        std::vector<std::string> tokens;        // sorted, distinct
    };

    // columns[c]: the values the batch holds for the target of plan c, as many as the batch has
    // records; plan p reads column sources[p]. Dimensions are over the existing records and the
    // batch: no arrangement changes them. The existing values must outlive the tables.
    CandidateBatchTables(std::size_t batchSize, const std::vector<CandidateTargetPlan>& plans,
                         const CandidateExistingValues& existingValues,
                         const TakenCoverageSignatures& existingSignatures,
                         const std::vector<std::vector<const CandidateTargetValue*>>& columns,
                         const std::vector<std::size_t>& sources,
                         const CandidateDistanceDimensionSet& dimensions);
    CandidateBatchTables(std::size_t, const std::vector<CandidateTargetPlan>&,
                         const CandidateExistingValues&&, const TakenCoverageSignatures&,
                         const std::vector<std::vector<const CandidateTargetValue*>>&,
                         const std::vector<std::size_t>&,
                         const CandidateDistanceDimensionSet&) = delete;

    std::size_t width() const { return signatureParts.size(); }
    // Whether an existing record has the signature of this row of token numbers.
    bool takenSignature(const std::uint32_t* tokens) const;
    // The signature of batch record j under an arrangement (arrangement[c][j]: the entry of
    // column c it holds); empty where an entry has no token.
    std::optional<CandidateCoverageSignature>
    recordSignature(const std::vector<std::vector<std::int32_t>>& arrangement, std::size_t j) const;
    // Rows of token numbers as texts.
    std::vector<CandidateCoverageSignature> signatureTexts(const std::vector<std::uint32_t>& tokens,
                                                           std::size_t count) const;

    // The share of an entry of a dimension towards an existing record's value for the
    // dimension's plan, as the dimension's measure gives it.
    double existingShare(const Dimension& dimension, std::size_t entry,
                         const CandidateMeasuredValue& value) const;
    // The same for every entry and existing record of dimension t: entry x existing record.
    std::vector<double> existingShares(std::size_t t) const;
    // An entry's bounds towards every existing record, in record order.
    const std::uint8_t* boundRow(const Dimension& dimension, std::size_t entry) const {
        return dimension.boundRows.data() + dimension.boundRowOfEntry[entry] * existingCount;
    }

    std::size_t batchSize = 0;
    std::size_t existingCount = 0;
    const CandidateExistingValues& existingValues;
    // Bounds are whole multiples of 1 / boundUnit, a power of two: a sum of bounds over all
    // dimensions fits 16 bits and reads as an exact double.
    std::uint32_t boundUnit = 0;
    std::vector<SignaturePart> signatureParts;
    std::vector<std::uint32_t> takenSignatures; // flat, sorted, one row per taken signature
    std::size_t takenCount = 0;
    std::vector<Dimension> dimensions;

  private:
    void collectTakenSignatures(const TakenCoverageSignatures& taken);
    Dimension dimension(const CandidateTargetPlan& plan, std::size_t index, std::size_t column,
                        const std::vector<const CandidateTargetValue*>& values) const;
    void fillBoundRows(Dimension& dimension, const std::vector<std::size_t>& first) const;
};

inline double CandidateBatchTables::existingShare(const Dimension& dimension, std::size_t entry,
                                                  const CandidateMeasuredValue& value) const {
    if (!dimension.byCoordinate) {
        return dimension
            .groupShares[entry * dimension.groupCount + static_cast<std::size_t>(value.group)];
    }
    if (value.group == 0 || !dimension.entryCounts[entry]) {
        return 0.0;
    }
    const double share = candidateCoordinateShare(dimension.entryCoordinates[entry],
                                                  value.coordinate, dimension.width);
    return std::isnan(share) ? kNotMeasurable : share;
}

// Rows are a few tokens wide: plain loops beat library calls here. With no active plan they are
// no tokens wide, so rows are addressed as data() + offset, never through an element.
inline bool tokenRowLess(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        if (a[k] != b[k]) {
            return a[k] < b[k];
        }
    }
    return false;
}

inline bool tokenRowEqual(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        if (a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

} // namespace tonvik
