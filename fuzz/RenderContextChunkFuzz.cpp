// Feeds any bytes to the render context's chunk normaliser. The first byte picks a track or
// an item chunk and whether "{N}" is a Norm Gain stage; the rest is the chunk. A result starts
// with its root line and ends with the root's close, has no empty line, and stays the same
// when every line is indented and ended with a carriage return.
#include "reaper/render/ReaperRenderContextChunk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

std::string indentedWithCarriageReturns(std::string_view chunk) {
    std::string out = " \t";
    for (const char c : chunk) {
        out += c == '\n' ? std::string("\r\n \t") : std::string(1, c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool track = (data[0] & 1) != 0;
    const std::vector<std::string> stages =
        (data[0] & 2) != 0 ? std::vector<std::string>{"{N}"} : std::vector<std::string>{};
    const std::string_view chunk(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::optional<std::string> result = tonvik::renderContextChunk(chunk, track, stages);
    if (!result) {
        return 0;
    }
    check(result->starts_with(track ? "<TRACK" : "<ITEM"));
    check(result->ends_with("\n>\n"));
    check(result->find("\n\n") == std::string::npos);
    if (chunk.find('\r') == std::string_view::npos) {
        check(tonvik::renderContextChunk(indentedWithCarriageReturns(chunk), track, stages) ==
              result);
    }
    return 0;
}
