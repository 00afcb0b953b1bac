// Feeds any bytes to the Level Target reader; whatever it accepts must serialise and read
// back unchanged.
#include "reaper/projectstate/LevelTargetText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tonvik::CandidateAppliedGainRequest request =
        tonvik::deserializeCandidateAppliedGainRequest(text);
    const std::optional<std::string> written =
        tonvik::serializeCandidateAppliedGainRequest(request);
    if (!written || tonvik::deserializeCandidateAppliedGainRequest(*written) != request) {
        std::abort();
    }
    return 0;
}
