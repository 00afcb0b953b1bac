#pragma once

// Small builders for the listen model's values, shared by the model tests.

#include "model/ResolvedTargetValue.h"
#include "model/TargetIdentity.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A plain value whose host value equals its coordinate.
inline ResolvedTargetValue at(double coordinate) {
    return {coordinate, coordinate, std::nullopt, "v", std::nullopt};
}

inline TargetIdentity fxIdentity(TargetKind kind, std::string track, std::string fx,
                                 std::int32_t slot, std::int32_t parameter,
                                 std::int32_t location = kTrackFxChain) {
    TargetIdentity identity;
    identity.kind = kind;
    identity.fxParameter =
        FxParameterAddress{std::move(track), std::move(fx), slot, parameter, location};
    return identity;
}

inline TargetIdentity trackIdentity(TargetKind kind, std::optional<std::string> guid) {
    TargetIdentity identity;
    identity.kind = kind;
    identity.trackGuid = std::move(guid);
    return identity;
}

inline TargetIdentity sendIdentity(TargetKind kind, std::string track, std::string destination,
                                   std::int32_t slot) {
    TargetIdentity identity;
    identity.kind = kind;
    identity.send = SendAddress{{std::move(track), std::move(destination), slot}};
    return identity;
}

// The lines of a stored text, each ended by a line feed.
inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace tonvik::fixture
