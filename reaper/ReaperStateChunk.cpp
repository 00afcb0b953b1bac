/*
 * Calls the getter with a fresh zeroed buffer that doubles after each failed or unterminated read,
 * and gives no value when 64 MiB does not suffice.
 */
#include "reaper/ReaperStateChunk.h"

#include <cstring>
#include <vector>

namespace tonvik {

std::optional<std::string> readGrowingStateChunk(const std::function<bool(char*, int)>& getter) {
    constexpr std::size_t kFirstSize = std::size_t{64} * 1024;
    constexpr std::size_t kLastSize = std::size_t{64} * 1024 * 1024;
    for (std::size_t size = kFirstSize; size <= kLastSize; size *= 2) {
        std::vector<char> buffer(size, '\0');
        if (!getter(buffer.data(), static_cast<int>(size))) {
            continue;
        }
        // The last byte is left out of the search: a text ending only there may have been cut to
        // fit, so it is read again at twice the size.
        const void* end = std::memchr(buffer.data(), '\0', size - 1);
        if (end != nullptr) {
            return std::string(static_cast<const char*>(buffer.data()),
                               static_cast<const char*>(end));
        }
    }
    return std::nullopt;
}

} // namespace tonvik
