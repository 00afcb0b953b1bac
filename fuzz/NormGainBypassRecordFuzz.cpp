// Feeds any bytes to the Norm Gain bypass record's reader: what it accepts must be written again
// as a text that reads back as the same record.
#include "reaper/normgain/ReaperNormGainBypassRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = tonvik::deserializeNormGainBypassRecord(text);
    if (!record) {
        return 0;
    }
    const auto back =
        tonvik::deserializeNormGainBypassRecord(tonvik::serializeNormGainBypassRecord(*record));
    if (!back || !tonvik::sameNormGainBypassRecord(*back, *record)) {
        std::abort();
    }
    return 0;
}
