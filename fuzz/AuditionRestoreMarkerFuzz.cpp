// Feeds any bytes to the audition restore marker's reader and to the routing record's reader.
// What either accepts must be written again as a text that reads back as the same value, and
// a marker's positions must be finite wherever it says they were captured.
#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/routing/ReaperRoutingText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkRouting(std::string_view text) {
    const auto routing = tonvik::deserializeRoutingProjectState(text);
    if (routing) {
        check(tonvik::deserializeRoutingProjectState(
                  tonvik::serializeRoutingProjectState(*routing)) == routing);
    }
}

void checkMarker(std::string_view text) {
    const auto marker = tonvik::deserializeAuditionRoutingRestoreMarker(text);
    if (!marker) {
        return;
    }
    check(std::isfinite(marker->editCursor) && std::isfinite(marker->listenWindowStart) &&
          std::isfinite(marker->listenWindowEnd) && std::isfinite(marker->timeSelectionStart) &&
          std::isfinite(marker->timeSelectionEnd) && std::isfinite(marker->loopRangeStart) &&
          std::isfinite(marker->loopRangeEnd));
    check(tonvik::deserializeAuditionRoutingRestoreMarker(
              tonvik::serializeAuditionRoutingRestoreMarker(*marker)) == marker);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkRouting(text);
    checkMarker(text);
    return 0;
}
