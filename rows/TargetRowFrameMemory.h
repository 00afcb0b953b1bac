#pragma once

#include "rows/TargetRowGeometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tonvik {

// What a layout takes from the frame before: each row's id, the lanes its pills stood in and
// its cached vote wave, and the form of the row that decides which native controls it has. Kept in
// place of that whole frame, it lets the rows view lay a refresh out over the frame it shows, so
// that a long list holds one frame, not two: a 3,200-row frame is several megabytes, and a second
// one no longer fits the cache beside it. Remembering the same frame again writes no text again,
// and the memory keeps its storage from one frame to the next.
class TargetRowFrameMemory {
  public:
    struct Pill {
        std::string pillId;
        std::int32_t lane = 0;
    };

    struct Row {
        std::string stableId;
        TargetRowStructuralLayout structuralLayout = TargetRowStructuralLayout::Wide;
        bool discrete = false; // the row had a discrete part; its pills are remembered
        std::size_t firstPill = 0;
        std::size_t pillCount = 0;
        std::shared_ptr<const TargetOutcomeWave> outcomeWave;
    };

    // Forgets what was remembered, then remembers these rows.
    void remember(const std::vector<TargetRowGeometry>& rows);
    void forget();
    // Remembers one more row, after those already remembered.
    void append(const TargetRowGeometry& row);
    void reserve(std::size_t rowCount);

    std::size_t size() const { return rowCount_; }
    const Row& operator[](std::size_t position) const { return rows_[position]; }
    std::span<const Pill> pills(const Row& row) const {
        return {pills_.data() + row.firstPill, row.pillCount};
    }

  private:
    // Only the first rowCount_ rows and pillCount_ pills are remembered; those beyond keep
    // their storage for a longer frame.
    std::vector<Row> rows_;
    std::vector<Pill> pills_;
    std::size_t rowCount_ = 0;
    std::size_t pillCount_ = 0;
};

} // namespace tonvik
