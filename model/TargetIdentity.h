#pragma once

#include "model/TargetKind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

// Where an FX parameter or FX wet control sits. Only chain location 0 (the track's
// ordinary FX chain) can be captured or resolved; 1 (input FX) and 2 (the master's
// monitoring FX) exist so stored and browsed identities can be read and refused.
struct FxParameterAddress {
    std::string trackGuid;
    std::string fxGuid;               // may be empty for kind 0; then fxSlot is used
    std::int32_t fxSlot = -1;         // fallback when fxGuid is empty; -1 for Wet targets
    std::int32_t parameterIndex = -1; // -1 for Wet targets (the host finds the wet control)
    std::int32_t chainLocation = 0;

    bool operator==(const FxParameterAddress&) const = default;
};

inline constexpr std::int32_t kTrackFxChain = 0;
inline constexpr std::int32_t kInputFxChain = 1;
inline constexpr std::int32_t kMonitoringFxChain = 2;

struct MixerSendAddress {
    std::string trackGuid;            // source track
    std::string destinationTrackGuid; // may be empty; then sendSlot is used
    std::int32_t sendSlot = -1;

    bool operator==(const MixerSendAddress&) const = default;
};

// The send address as a target identity holds it; passes wherever a MixerSendAddress is taken.
struct SendAddress : MixerSendAddress {
    bool operator==(const SendAddress&) const = default;
};

// A kind plus the one address that kind uses: fxParameter for kinds 0 and 7, trackGuid for
// kinds 1 to 3, send for kinds 4 to 6.
struct TargetIdentity {
    TargetKind kind = TargetKind::fxParameter;
    std::optional<FxParameterAddress> fxParameter;
    std::optional<std::string> trackGuid;
    std::optional<SendAddress> send;

    bool operator==(const TargetIdentity&) const = default;
};

enum class TargetResolutionStatus : std::int32_t {
    resolved = 0,
    notFound = 1,
    incompleteIdentity = 2,
};

struct TargetResolution {
    TargetResolutionStatus status = TargetResolutionStatus::notFound;
    std::int32_t fxSlot = -1;
    std::int32_t sendIndex = -1;

    bool operator==(const TargetResolution&) const = default;
};

// The one text key of a target, used by every map, record and stored text. An identity
// carrying an FX address is keyed by it whatever else it carries.
std::string stableTargetId(const TargetIdentity& identity);
// The same key appended to `key`, for a caller that keys many lookups with one buffer.
void appendStableTargetId(std::string& key, const TargetIdentity& identity);

// Whether the identity may become an adjust target.
bool canCaptureTarget(const TargetIdentity& identity);

} // namespace tonvik
