// Feeds any bytes to the state chunk splitter and to the static Norm Gain stage's private
// gain. The first byte picks the FX index, the second a gain to write; the rest is the chunk.
// Parts joined again must split into the same parts, a gain written must read back as its
// whole tenths, and every state text accepted must be the one its gain encodes to.
#include "reaper/normgain/ReaperNormGainChunk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkParts(std::string_view chunk) {
    const std::optional<std::vector<std::string>> parts = tonvik::owningChunkRecords(chunk);
    if (!parts) {
        return;
    }
    std::string joined;
    for (const std::string& part : *parts) {
        check(!part.empty() && part.back() == '\n');
        joined += part;
    }
    check(tonvik::owningChunkRecords(joined) == parts);
}

void checkGain(std::string_view chunk, int fx, double gainDb) {
    const auto read = tonvik::privateNormGainState(chunk, fx, "", std::nullopt);
    const auto written = tonvik::privateNormGainState(chunk, fx, "", gainDb);
    const bool inRange =
        gainDb >= tonvik::kNormGainMinimumDb && gainDb <= tonvik::kNormGainMaximumDb;
    check(written.has_value() == (read.has_value() && inRange));
    if (!written) {
        return;
    }
    check(written->gainDb == read->gainDb);
    const auto back = tonvik::privateNormGainState(written->chunk, fx, "", std::nullopt);
    check(back &&
          back->gainDb == tonvik::decodeNormGainState(tonvik::encodeNormGainState(gainDb)).value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int fx = data[0] % 4;
    const double gainDb = (static_cast<int>(data[1]) - 128) * 0.37;
    const std::string_view chunk(reinterpret_cast<const char*>(data + 2), size - 2);
    checkParts(chunk);
    checkGain(chunk, fx, gainDb);
    if (chunk.size() >= 12) {
        const std::string_view state = chunk.substr(0, 12);
        const std::optional<double> gain = tonvik::decodeNormGainState(state);
        check(!gain || tonvik::encodeNormGainState(*gain) == state);
    }
    return 0;
}
