/*
 * Makes a 64-bit seed by mixing eight bytes from the system's random device with a clock count. A
 * fixed seed skips both, and a failed draw leaves the clock.
 */
#include "panel/PreparationSeed.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tonvik {

namespace {

// Fills the buffer from the descriptor, retrying interrupted and short reads.
bool readFully(int descriptor, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::read(descriptor, buffer + done, size - done);
        // A signal interrupted the read before any byte came, so the same range is asked for
        // again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero means end of file; going on would loop forever.
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

std::optional<RandomDraws> systemRandomDraws() {
    const int descriptor = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::array<unsigned char, 8> bytes{};
    const bool read = readFully(descriptor, bytes.data(), bytes.size());
    ::close(descriptor);
    if (!read) {
        return std::nullopt;
    }
    RandomDraws draws;
    std::memcpy(&draws.first, bytes.data(), sizeof draws.first);
    std::memcpy(&draws.second, bytes.data() + sizeof draws.first, sizeof draws.second);
    return draws;
}

std::uint64_t preparationSeed(std::optional<std::uint64_t> fixedSeed, const RandomDrawSource& draws,
                              std::int64_t clockCount) {
    if (fixedSeed) {
        return *fixedSeed;
    }
    const auto clock = static_cast<std::uint64_t>(clockCount);
    // Calling an empty std::function throws, so an unset source counts as no draws.
    const std::optional<RandomDraws> drawn = draws ? draws() : std::nullopt;
    if (!drawn) {
        return clock;
    }
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. Draws 1
    // and 2 give 0x100000002, and clock 3 turns that into 0x100000001.
    return clock ^ ((static_cast<std::uint64_t>(drawn->first) << 32) | drawn->second);
}

} // namespace tonvik
