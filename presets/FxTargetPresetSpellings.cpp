/*
 * Turns four preset enumerations into text and back, with one array of spellings for each. Writing
 * indexes the array by the enumeration's value; reading searches the same array and casts the
 * index it finds back to the enumeration. The order of an array's entries is therefore the mapping
 * itself, and must follow the enumeration's declaration.
 */
#include "presets/FxTargetPresetSpellings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tonvik {

namespace {

// Each enumeration runs from 0 without gaps, so its value is the index of its spelling.
template <typename Enum, std::size_t N>
std::string_view spellingOf(const std::array<std::string_view, N>& spellings, Enum value) {
    // Signed and wide, so a negative value stays negative and fails the range test instead of
    // wrapping to a large index.
    const auto index = static_cast<std::int64_t>(value);
    if (index < 0 || index >= static_cast<std::int64_t>(N)) {
        return "invalid";
    }
    return spellings[static_cast<std::size_t>(index)];
}

// Compares whole spellings, so "band_pass" is not taken for "band", and empty text matches none.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::string_view, N>& spellings,
                            std::string_view text) {
    for (std::size_t index = 0; index < N; ++index) {
        if (spellings[index] == text) {
            return static_cast<Enum>(index);
        }
    }
    return std::nullopt;
}

// A size above the number of spellings would leave empty entries at the end, which empty text
// would then match.
constexpr std::array<std::string_view, 3> kProcessorStateKinds{"vst_chunk_program", "vst_chunk",
                                                               "clap_chunk"};
constexpr std::array<std::string_view, 8> kBandTypes{"high_pass", "low_shelf",         "band",
                                                     "notch",     "high_shelf",        "low_pass",
                                                     "band_pass", "parallel_band_pass"};
constexpr std::array<std::string_view, 2> kMemberKinds{"parameter", "wet"};
constexpr std::array<std::string_view, 2> kModes{"continuous", "discrete"};

} // namespace

// The view is of a string literal, so it outlives every caller.
std::string_view processorStateKindSpelling(FxProcessorStateKind kind) {
    return spellingOf(kProcessorStateKinds, kind);
}

std::string_view reaEqBandTypeSpelling(ReaEqBandType type) {
    return spellingOf(kBandTypes, type);
}

std::string_view memberKindSpelling(FxTargetPresetMemberKind kind) {
    return spellingOf(kMemberKinds, kind);
}

std::string_view searchModeSpelling(TargetSearchMode mode) {
    return spellingOf(kModes, mode);
}

// The enumeration is named because the arguments cannot give it: "clap_chunk" is found at index 2
// and becomes the value 2.
std::optional<FxProcessorStateKind> parseProcessorStateKind(std::string_view text) {
    return valueOf<FxProcessorStateKind>(kProcessorStateKinds, text);
}

std::optional<ReaEqBandType> parseReaEqBandType(std::string_view text) {
    return valueOf<ReaEqBandType>(kBandTypes, text);
}

std::optional<FxTargetPresetMemberKind> parseMemberKind(std::string_view text) {
    return valueOf<FxTargetPresetMemberKind>(kMemberKinds, text);
}

std::optional<TargetSearchMode> parseSearchMode(std::string_view text) {
    return valueOf<TargetSearchMode>(kModes, text);
}

} // namespace tonvik
