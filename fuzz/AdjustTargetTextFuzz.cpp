// Feeds arbitrary bytes to the strict adjust-target reader. Whatever it accepts must survive
// a write and a second read unchanged, so a writer/reader mismatch aborts here.
#include "model/AdjustTargetText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<tonvik::AdjustTargetList> list =
        tonvik::deserializeAdjustTargetsChecked(text);
    if (!list) {
        return 0;
    }
    const std::string written = tonvik::serializeAdjustTargets(*list);
    const std::optional<tonvik::AdjustTargetList> again =
        tonvik::deserializeAdjustTargetsChecked(written);
    if (!again || again->rangeFollowsCenter != list->rangeFollowsCenter ||
        again->targets != list->targets || tonvik::serializeAdjustTargets(*again) != written) {
        std::abort();
    }
    return 0;
}
