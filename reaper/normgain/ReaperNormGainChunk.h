#pragma once

// The static Norm Gain stage keeps its gain private, in its serialised JSFX state: the one
// line of the FX's "<JS_SER" block in the track's state chunk. That line is standard base64
// of two little-endian single-precision floats, 1.0 and the gain in whole tenths of a
// decibel, so 0 dB is "AACAPwAAAAA=".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

inline constexpr double kNormGainMinimumDb = -60.0;
inline constexpr double kNormGainMaximumDb = 42.0;

// The direct parts of a chunk block: its opening line, each line of its own, each nested
// block whole, and its closing ">" line; blank lines are dropped and every line ends in a
// line feed. None unless the first line opens the block, nesting never goes below it, the
// block closes and nothing follows.
std::optional<std::vector<std::string>> owningChunkRecords(std::string_view block);
// A part's first word.
std::string chunkRecordToken(std::string_view record);

// The state of a gain, rounded to whole tenths of a decibel (halves away from zero); the gain
// must lie within -60 and 42 dB.
std::string encodeNormGainState(double gainDb);
// The gain of a state in its one canonical form; none for any other text.
std::optional<double> decodeNormGainState(std::string_view state);

struct PrivateNormGainState {
    double gainDb = 0.0;
    std::string chunk; // the track chunk, rebuilt with the new gain when one was given
};

// The gain of the track's static Norm Gain stage at the FX index, and the track chunk with
// its "<JS_SER" block replaced by the new gain's when one is given. The FX must be the static
// JSFX with exactly one "FXID" (equal to the GUID text, when that is not empty), one "<JS" and
// one readable "<JS_SER"; the chunk must have one FX chain.
std::optional<PrivateNormGainState> privateNormGainState(std::string_view chunk, int fx,
                                                         std::string_view fxGuid,
                                                         std::optional<double> newGainDb);

} // namespace tonvik
