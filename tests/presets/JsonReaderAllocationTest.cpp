// The readers of preset files run on the host's main thread, where an exception would end
// the host: running out of memory must be a refusal like any other. This executable replaces
// the global allocation functions, so that a test can make one allocation fail.
#include "presets/FxTargetPresetJson.h"
#include "presets/JsonParser.h"
#include "tests/presets/PresetFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace {

// How many allocations succeed before one fails; -1: none fails.
std::atomic<long> allocationsBeforeFailure{-1};

} // namespace

void* operator new(std::size_t size) {
    if (allocationsBeforeFailure.load() >= 0 && allocationsBeforeFailure.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// The nothrow form too, or it stays the library's (the sanitizer's, under it), whose memory our
// delete would free as its own.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Out of line: inlined where a new-expression's memory is freed, gcc takes the free for a
// mismatched deallocation.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace tonvik {
namespace {

// Makes the allocation after `succeeding` ones fail, once, while it lives.
class FailingAllocation {
  public:
    explicit FailingAllocation(long succeeding) { allocationsBeforeFailure = succeeding; }
    ~FailingAllocation() { allocationsBeforeFailure = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

const std::string kOutOfMemory = "JSON document does not fit in memory";

// Fails each allocation of one read in turn, until a read gets through all of them.
TEST(JsonReaderAllocation, TheParserRefusesWhereverMemoryRunsOut) {
    const std::string text = serializeFxTargetPresetJson(fixture::samplePreset());
    for (long succeeding = 0;; ++succeeding) {
        std::string error;
        bool read = false;
        bool threw = false;
        {
            const FailingAllocation failing(succeeding);
            try {
                JsonParser parser(text);
                read = parser.parseValue(error).has_value();
            } catch (...) {
                threw = true;
            }
        }
        ASSERT_FALSE(threw) << "after " << succeeding << " allocations";
        if (read) {
            break;
        }
        ASSERT_EQ(error, kOutOfMemory) << "after " << succeeding << " allocations";
    }
}

TEST(JsonReaderAllocation, ThePresetReaderRefusesWhereverMemoryRunsOut) {
    const std::string text = serializeFxTargetPresetJson(fixture::samplePreset());
    for (long succeeding = 0;; ++succeeding) {
        std::string error;
        bool migrated = false;
        std::optional<FxTargetPreset> preset;
        bool threw = false;
        {
            const FailingAllocation failing(succeeding);
            try {
                preset = deserializeFxTargetPresetJson(text, error, migrated);
            } catch (...) {
                threw = true;
            }
        }
        ASSERT_FALSE(threw) << "after " << succeeding << " allocations";
        if (preset) {
            fixture::expectSamePreset(*preset, fixture::samplePreset());
            break;
        }
        ASSERT_EQ(error, kOutOfMemory) << "after " << succeeding << " allocations";
    }
}

} // namespace
} // namespace tonvik
