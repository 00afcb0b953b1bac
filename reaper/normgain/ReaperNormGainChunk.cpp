/*
 * Reads the static stage's gain out of a track's state chunk and, when asked, rebuilds the chunk
 * around a new one. The chunk is split into its direct parts, its single FX chain is split the
 * same way, and BYPASS lines are counted to reach the wanted FX, whose state line is decoded. A
 * change replaces that one state block; the chain is then joined first and the track around it.
 * Whatever is missing, doubled or malformed on the way gives none. The code works on text alone
 * and never calls REAPER.
 */
#include "reaper/normgain/ReaperNormGainChunk.h"

#include "reaper/normgain/ReaperNormGainRecognition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tonvik {

namespace {

// The carriage return counts as white space, so that a line ending in CR LF leaves none on its
// last word.
constexpr std::string_view kWhiteSpace = " \t\r\n";
constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Eight bytes make groups of 3, 3 and 2, so three times four characters, the last of them one "=".
constexpr std::size_t kStateLength = 12;
constexpr double kTenthsMinimum = -600.0;
constexpr double kTenthsMaximum = 420.0;

// The words of a text, split at white space.
std::vector<std::string_view> wordsOf(std::string_view text) {
    // The words are views into the text and must not be used once it changes or goes.
    std::vector<std::string_view> words;
    std::size_t at = text.find_first_not_of(kWhiteSpace);
    while (at != std::string_view::npos) {
        const std::size_t end = text.find_first_of(kWhiteSpace, at);
        words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? end : text.find_first_not_of(kWhiteSpace, end);
    }
    return words;
}

std::string_view firstWord(std::string_view text) {
    // Only the first line is looked at, so a nested block goes by its opening word and a blank
    // first line gives an empty word.
    const std::vector<std::string_view> words = wordsOf(text.substr(0, text.find('\n')));
    return words.empty() ? std::string_view() : words.front();
}

// Shifting, not copying memory, keeps the bytes little-endian on any host: 1.0 has the bits
// 0x3F800000 and becomes 00 00 80 3F.
std::array<std::uint8_t, 8> stateBytes(float tenths) {
    std::array<std::uint8_t, 8> bytes{};
    const std::array<std::uint32_t, 2> floats = {std::bit_cast<std::uint32_t>(1.0F),
                                                 std::bit_cast<std::uint32_t>(tenths)};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(floats[i / 4] >> (8 * (i % 4)));
    }
    return bytes;
}

float floatAt(const std::array<std::uint8_t, 8>& bytes, std::size_t offset) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return std::bit_cast<float>(bits);
}

// The item after "<JS": a double-quoted path with backslash escapes, or a bare word.
std::optional<std::string> jsfxPath(std::string_view record) {
    const std::string_view line = record.substr(0, record.find('\n'));
    // Three steps, to the start of the first word, to its end and to the start of the next item;
    // npos is carried through when the line stops early.
    std::size_t at = line.find_first_not_of(kWhiteSpace);
    at = at == std::string_view::npos ? at : line.find_first_of(kWhiteSpace, at);
    at = at == std::string_view::npos ? at : line.find_first_not_of(kWhiteSpace, at);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    if (line[at] != '"') {
        const std::size_t end = line.find_first_of(kWhiteSpace, at);
        return std::string(line.substr(at, end == std::string_view::npos ? end : end - at));
    }
    std::string path;
    for (++at; at < line.size(); ++at) {
        if (line[at] == '"') {
            return path;
        }
        // A backslash is dropped and the character after it taken as it is, so that \" does not
        // end the path. A backslash that ends the line leaves the path unterminated.
        if (line[at] == '\\' && ++at == line.size()) {
            break;
        }
        path += line[at];
    }
    return std::nullopt; // unterminated
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += part;
    }
    return text;
}

// The parts of one FX of the chain, by their index among the chain's parts.
struct FxParts {
    // Lists, not single indexes, so that a doubled part is noticed and refused instead of the last
    // one winning.
    std::vector<std::size_t> fxid;
    std::vector<std::size_t> jsfx;
    std::vector<std::size_t> state;
};

FxParts partsOfFx(const std::vector<std::string>& chain, int fx) {
    FxParts parts;
    // Each BYPASS line begins the next FX, so index 1 covers the parts from the second BYPASS up
    // to the third. Parts before the first belong to index -1, which callers never ask for. A
    // nested block is one part, so a BYPASS within it is not counted.
    int current = -1;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::string_view token = firstWord(chain[i]);
        current += token == "BYPASS" ? 1 : 0;
        if (current != fx) {
            continue;
        }
        if (token == "FXID") {
            parts.fxid.push_back(i);
        } else if (token == "<JS") {
            parts.jsfx.push_back(i);
        } else if (token == "<JS_SER") {
            parts.state.push_back(i);
        }
    }
    return parts;
}

// The gain of the wanted FX, its chain's parts changed to hold the new gain when one is given.
std::optional<double> chainGain(std::vector<std::string>& chain, int fx, std::string_view fxGuid,
                                std::optional<double> newGainDb) {
    const FxParts parts = partsOfFx(chain, fx);
    if (parts.fxid.size() != 1 || parts.jsfx.size() != 1 || parts.state.size() != 1) {
        return std::nullopt;
    }
    const std::vector<std::string_view> fxid = wordsOf(chain[parts.fxid.front()]);
    if (!fxGuid.empty() && (fxid.size() < 2 || fxid[1] != fxGuid)) {
        return std::nullopt;
    }
    const std::optional<std::string> path = jsfxPath(chain[parts.jsfx.front()]);
    if (!path || normalizedFxIdentBasename(*path) != "tonvik_norm_gain_static.jsfx") {
        return std::nullopt;
    }
    std::string& stateRecord = chain[parts.state.front()];
    const std::vector<std::string_view> words = wordsOf(stateRecord);
    // Opening word, one state word and the close: a state spread over several words or lines is
    // refused.
    if (words.size() != 3 || words[2] != ">") {
        return std::nullopt;
    }
    const std::optional<double> gain = decodeNormGainState(words[1]);
    // Decoded before the record is overwritten, since the words point into it. An unreadable old
    // state is never replaced.
    if (gain && newGainDb) {
        stateRecord = "<JS_SER\n" + encodeNormGainState(*newGainDb) + "\n>\n";
    }
    return gain;
}

} // namespace

std::optional<std::vector<std::string>> owningChunkRecords(std::string_view block) {
    std::vector<std::string> parts;
    std::string nested; // the nested block being read
    // Depth 1 is the outer block itself. The lines "<A", "x", "<B", "y", ">", ">" give four parts:
    // "<A", "x", the whole of B, and the last ">".
    int depth = 0;
    bool closed = false;
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('\n', at);
        const std::string_view line =
            block.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? block.size() : end + 1;
        const std::string_view token = firstWord(line);
        // Skipped ahead of the checks, so blank lines may precede the opening line or follow the
        // close.
        if (token.empty()) {
            continue;
        }
        if (closed || (parts.empty() && !token.starts_with('<'))) {
            return std::nullopt; // a line after the close, or no opening line
        }
        const std::string text = std::string(line) + "\n";
        if (parts.empty()) {
            parts.push_back(text);
            depth = 1;
        } else if (token == ">") {
            closed = --depth == 0;
            if (closed) {
                parts.push_back(text);
                continue;
            }
            nested += text;
            if (depth == 1) {
                parts.push_back(std::move(nested));
                nested.clear();
            }
        } else if (token.starts_with('<')) {
            nested += text;
            ++depth;
        } else if (depth == 1) {
            parts.push_back(text);
        } else {
            nested += text;
        }
    }
    return closed ? std::optional(std::move(parts)) : std::nullopt;
}

std::string chunkRecordToken(std::string_view record) {
    return std::string(firstWord(record));
}

// The range is not checked here, so the caller must have done it. For example -3.25 dB gives
// -32.5, stored as -33.
std::string encodeNormGainState(double gainDb) {
    const double tenths = std::round(gainDb * 10.0) + 0.0; // a zero gain has no sign
    const std::array<std::uint8_t, 8> bytes = stateBytes(static_cast<float>(tenths));
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = (group << 8) | (j < count ? bytes[i + j] : 0U);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // A group of n bytes gives n + 1 characters and "=" for the rest; the last group has
            // two bytes, its third filled with zero bits, and so gives three characters and one
            // "=".
            text += j <= count ? kBase64[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return text;
}

std::optional<double> decodeNormGainState(std::string_view state) {
    // The length is tested first, because back() must not be called on an empty text. With every
    // character but the last checked here, the find() below always succeeds.
    if (state.size() != kStateLength || state.back() != '=' ||
        state.substr(0, kStateLength - 1).find_first_not_of(kBase64) != std::string_view::npos) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 8> bytes{};
    std::uint32_t bits = 0;
    std::size_t written = 0;
    for (std::size_t i = 0; i + 1 < kStateLength; ++i) {
        bits = (bits << 6) | static_cast<std::uint32_t>(kBase64.find(state[i]));
        // The first character of a group completes no byte; the second, third and fourth each
        // complete one, with 4, 2 and 0 bits left over to shift away. Older bits run off the top
        // of the word harmlessly.
        if (i % 4 != 0 && written < bytes.size()) {
            bytes[written++] = static_cast<std::uint8_t>(bits >> (2 * (3 - i % 4)));
        }
    }
    const float tenths = floatAt(bytes, 4);
    if (floatAt(bytes, 0) != 1.0F || !std::isfinite(tenths) || std::trunc(tenths) != tenths ||
        tenths < kTenthsMinimum || tenths > kTenthsMaximum) {
        return std::nullopt;
    }
    // Divided in double, so that -33 tenths gives the very value of the literal -3.3 and not its
    // single-precision neighbour.
    const double gain = static_cast<double>(tenths) / 10.0;
    // Encoding again refuses other spellings of the same gain: a negative zero, or a last
    // character whose two spare bits are set, as in "AACAPwAAAAB=".
    return encodeNormGainState(gain) == state ? std::optional(gain) : std::nullopt;
}

std::optional<PrivateNormGainState> privateNormGainState(std::string_view chunk, int fx,
                                                         std::string_view fxGuid,
                                                         std::optional<double> newGainDb) {
    // These limits are the only check of the new gain before it is encoded. Both ends lie on the
    // 0.1 dB grid, so rounding cannot carry a gain past them.
    if (fx < 0 || (newGainDb && (!std::isfinite(*newGainDb) || *newGainDb < kNormGainMinimumDb ||
                                 *newGainDb > kNormGainMaximumDb))) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> track = owningChunkRecords(chunk);
    if (!track || chunkRecordToken(track->front()) != "<TRACK") {
        return std::nullopt;
    }
    std::optional<std::size_t> chainPart;
    for (std::size_t i = 0; i < track->size(); ++i) {
        // The whole word must match, so a block opened by a longer word such as "<FXCHAIN_REC" is
        // not taken for the chain. Only direct parts of the track are looked at.
        if (chunkRecordToken((*track)[i]) == "<FXCHAIN") {
            if (chainPart) {
                return std::nullopt;
            }
            chainPart = i;
        }
    }
    std::optional<std::vector<std::string>> chain =
        chainPart ? owningChunkRecords((*track)[*chainPart]) : std::nullopt;
    const std::optional<double> gain =
        chain ? chainGain(*chain, fx, fxGuid, newGainDb) : std::nullopt;
    if (!gain) {
        return std::nullopt;
    }
    (*track)[*chainPart] = joined(*chain);
    // The gain returned is the one read from the old chunk, even when the new chunk holds another.
    return PrivateNormGainState{*gain, joined(*track)};
}

} // namespace tonvik
