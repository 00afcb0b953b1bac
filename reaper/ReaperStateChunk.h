#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <functional>
#include <optional>
#include <string>

namespace tonvik {

// Reads a state chunk through a getter that fills a buffer of the given size (REAPER's
// Get*StateChunk with is-undo false), growing the buffer from 64 KiB to 64 MiB until the
// text ends inside it.
std::optional<std::string> readGrowingStateChunk(const std::function<bool(char*, int)>& getter);

template <typename Object>
std::optional<std::string>
readReaperStateChunk(reaperapi::HostFunction<bool (*)(Object*, char*, int, bool)> getter,
                     Object* object) {
    if (getter == nullptr || object == nullptr) {
        return std::nullopt;
    }
    return readGrowingStateChunk(
        [getter, object](char* buffer, int size) { return getter(object, buffer, size, false); });
}

} // namespace tonvik
