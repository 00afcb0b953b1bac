#pragma once

// The read batch's memo: an answer the batch already has is given again, any other is read and
// kept for the rest of the batch.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperReadBatch.h"

#include <cstdint>
#include <optional>

namespace tonvik {

// Whether an answer read while a lookup could not be sure of its own may be kept.
enum class BatchDoubts { kept, refused };

// The answer the open read batch keeps for the key, else the read's. A read is kept when the
// operation is still current after it (and, where doubts are refused, no lookup was unsure
// meanwhile); none when the project moved under it.
template <typename Memo, typename Key, typename Read>
std::optional<typename Memo::Answer>
readThroughBatch(const NativeOperation& operation, Memo ReaperReadBatch::* memo, const Key& key,
                 Read read, BatchDoubts doubts = BatchDoubts::kept) {
    ReaperHostAdapter* reaper = operation.reaper();
    if (reaper != nullptr) {
        if (const ReaperReadBatch* batch = reaper->readBatch(operation.project())) {
            if (const auto* known = (batch->*memo).find(key)) {
                return *known;
            }
        }
    }
    const std::uint64_t unsure = reaper == nullptr ? 0 : reaper->unsureLookups();
    typename Memo::Answer answer = read();
    if (!operation.current()) {
        return std::nullopt;
    }
    if (reaper != nullptr && (doubts == BatchDoubts::kept || reaper->unsureLookups() == unsure)) {
        if (ReaperReadBatch* now = reaper->readBatch(operation.project())) {
            (now->*memo).keep(key, answer);
        }
    }
    return answer;
}

} // namespace tonvik
