#include "runner/ExtensionChance.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tonvik::host {

namespace {

// A preparation reads the clock and then two 32-bit draws, and takes the clock XOR the draws.
constexpr std::size_t kDrawBytes = 8;

struct Chance {
    std::mutex lock;
    bool following = false;
    std::uint64_t seed = 0;
    std::vector<std::uint64_t> given;
};

Chance& chance() {
    static Chance instance;
    return instance;
}

// The clock count the thread read last, as the extension saw it.
thread_local std::int64_t lastClockCount = 0;

std::uint64_t splitMix(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27U)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31U);
}

bool randomDevice(int descriptor) {
    struct stat status{};
    return fstat(descriptor, &status) == 0 && S_ISCHR(status.st_mode) &&
           status.st_rdev == makedev(1, 9);
}

// The draws that make the preparation's seed the next one of the scene's; false when the
// read is not the preparation's.
bool sceneDraws(int descriptor, void* buffer, std::size_t size) {
    if (size != kDrawBytes || !randomDevice(descriptor)) {
        return false;
    }
    Chance& state = chance();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (!state.following) {
        return false;
    }
    const std::uint64_t seed = splitMix(state.seed + state.given.size());
    state.given.push_back(seed);
    const std::uint64_t draws = seed ^ static_cast<std::uint64_t>(lastClockCount);
    const auto first = static_cast<std::uint32_t>(draws >> 32U);
    const auto second = static_cast<std::uint32_t>(draws);
    std::memcpy(buffer, &first, sizeof first);
    std::memcpy(static_cast<char*>(buffer) + sizeof first, &second, sizeof second);
    return true;
}

} // namespace

void followSceneSeed(std::uint64_t seed) {
    Chance& state = chance();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.following = true;
    state.seed = seed;
    state.given.clear();
}

std::vector<std::uint64_t> preparationSeedsGiven() {
    Chance& state = chance();
    const std::lock_guard<std::mutex> guard(state.lock);
    return state.given;
}

} // namespace tonvik::host

// The steady clock as it is, remembered per thread.
std::chrono::steady_clock::time_point std::chrono::steady_clock::now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::chrono::nanoseconds count =
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    tonvik::host::lastClockCount = count.count();
    return time_point(duration(count));
}

// Every read is the kernel's but the preparation's draws.
extern "C" ssize_t read(int descriptor, void* buffer, std::size_t size) {
    if (tonvik::host::sceneDraws(descriptor, buffer, size)) {
        return static_cast<ssize_t>(size);
    }
    return syscall(SYS_read, descriptor, buffer, size);
}
