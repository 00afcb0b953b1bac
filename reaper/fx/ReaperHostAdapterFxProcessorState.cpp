// A plug-in's whole processor state, exchanged with REAPER as base64 text in one of three
// named config parameters.

#include "model/Base64Payload.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/fx/ReaperFxInstance.h"

#include <array>
#include <cstring>
#include <vector>

namespace tonvik {

namespace {

// The kinds in the order they are tried, named as REAPER's config parameters.
constexpr std::array<const char*, 3> kStateKindNames = {"vst_chunk_program", "vst_chunk",
                                                        "clap_chunk"};
constexpr int kFirstStateBuffer = 4096;
constexpr int kLastStateBuffer = 16 * 1024 * 1024;

struct StateRead {
    bool current = true;
    bool refused = false; // REAPER answered false at the first size
    std::optional<std::string> text;
};

// The state text of one kind, in buffers that double until REAPER answers true with a
// terminator before the last byte; no text when REAPER has none of that kind or it does not
// fit 16 MiB. A false answer is no state of the kind, unless `growOnRefusal`: REAPER may
// refuse a buffer too small for the text rather than cut it, so a false answer then doubles
// the buffer too.
StateRead readState(const NativeOperation& operation, const ResolvedFxInstance& instance,
                    const char* kind, bool growOnRefusal) {
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(operation.api());
    for (int size = kFirstStateBuffer; size <= kLastStateBuffer; size *= 2) {
        std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
        const bool answered = getConfig(instance.track, instance.fx, kind, buffer.data(), size);
        if (!operation.current()) {
            return {false, false, std::nullopt};
        }
        if (!answered && !growOnRefusal) {
            return {true, size == kFirstStateBuffer, std::nullopt};
        }
        const void* end = answered ? std::memchr(buffer.data(), '\0', buffer.size() - 1) : nullptr;
        if (end != nullptr) {
            const auto length =
                static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data());
            return {true, false, std::string(buffer.data(), length)};
        }
    }
    return {};
}

} // namespace

std::optional<FxProcessorState>
ReaperHostAdapter::captureFxProcessorState(const FxInstanceReference& fx) {
    if (reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api_) == nullptr) {
        return std::nullopt;
    }
    const NativeOperation operation(api_, this);
    const std::optional<ResolvedFxInstance> instance = resolveFxPresetInstance(operation, fx);
    if (!instance || instance->fx < 0) {
        return std::nullopt;
    }
    // A kind REAPER answers false for holds no state: the next kind is tried, so that a
    // plug-in without the first kinds costs one small read each. Only when no kind gives a
    // state are the refused kinds read again in growing buffers, for a REAPER that refuses a
    // buffer too small for a large state.
    std::array<bool, kStateKindNames.size()> refused{};
    for (const bool growOnRefusal : {false, true}) {
        for (std::size_t kind = 0; kind < kStateKindNames.size(); ++kind) {
            if (growOnRefusal && !refused[kind]) {
                continue;
            }
            const StateRead read =
                readState(operation, *instance, kStateKindNames[kind], growOnRefusal);
            if (!read.current) {
                return std::nullopt;
            }
            refused[kind] = read.refused;
            if (read.text && validBase64Payload(*read.text)) {
                return FxProcessorState{static_cast<FxProcessorStateKind>(kind), *read.text};
            }
        }
    }
    return std::nullopt;
}

// A state that is not canonical base64 never reaches REAPER. The state is not read back; a
// caller that wants a verified apply captures it again.
bool ReaperHostAdapter::applyFxProcessorState(const FxInstanceReference& fx,
                                              const FxProcessorState& state) {
    const auto kind = static_cast<std::int32_t>(state.kind);
    if (kind < 0 || kind >= static_cast<std::int32_t>(kStateKindNames.size()) ||
        !validBase64Payload(state.base64)) {
        return false;
    }
    const auto setConfig = reaperapi::fetch<reaperapi::TrackFX_SetNamedConfigParm>(api_);
    if (setConfig == nullptr) {
        return false;
    }
    const NativeOperation operation(api_, this);
    const std::optional<ResolvedFxInstance> instance = resolveFxPresetInstance(operation, fx);
    if (!instance) {
        return false;
    }
    return setConfig(instance->track, instance->fx, kStateKindNames[static_cast<std::size_t>(kind)],
                     state.base64.c_str()) &&
           operation.current();
}

} // namespace tonvik
