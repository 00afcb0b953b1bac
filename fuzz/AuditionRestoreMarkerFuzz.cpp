// Feeds any bytes to the audition restore marker's reader and to the routing record's reader.
// What either accepts must be written again as a text that reads back as the same value, and
// a marker's positions must be finite wherever it says they were captured, and no cut of a
// written marker may read.
#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/routing/ReaperRoutingText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Every cut is read once: beyond this the harness would spend its time on long inputs.
constexpr std::size_t kMostCutBytes = 4096;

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
    const std::string written = tonvik::serializeAuditionRoutingRestoreMarker(*marker);
    check(tonvik::deserializeAuditionRoutingRestoreMarker(written) == marker);
    // A marker as written tells itself from every cut of it.
    if (written.size() <= kMostCutBytes) {
        for (std::size_t size = 0; size < written.size(); ++size) {
            check(!tonvik::deserializeAuditionRoutingRestoreMarker(
                std::string_view(written).substr(0, size)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkRouting(text);
    checkMarker(text);
    return 0;
}
