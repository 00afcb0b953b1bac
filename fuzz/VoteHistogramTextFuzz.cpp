// Feeds any bytes to the vote-histogram reader; whatever it accepts must survive being
// written and read again unchanged.
#include "model/VoteHistogramText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tonvik::VoteHistogramMap map = tonvik::deserializeVoteHistograms(text);
    if (!map.empty() &&
        tonvik::deserializeVoteHistograms(tonvik::serializeVoteHistograms(map)) != map) {
        std::abort();
    }
    return 0;
}
