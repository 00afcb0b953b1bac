/*
 * Turns a routing state into lines of TAB-separated fields and back. After a header line, each
 * track has one line that ends with its number of outputs, followed by that many output lines.
 * Reading is strict: a wrong tag, field count or value anywhere rejects the whole text, so a
 * caller gets a complete routing or none. Writer and reader share no field table, so the order in
 * each append function must match the one in its reading counterpart.
 */
#include "reaper/routing/ReaperRoutingText.h"

#include "model/NumberText.h"
#include "model/TextLineReader.h"
#include "reaper/ReaperValueText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace tonvik {

namespace {

constexpr char kTab = '\t';

void appendFlag(std::string& out, bool value) {
    out += value ? '1' : '0';
}

// An unsoloed master with two outputs gives the fields track, MASTER, 1, 0, 0, 2. The key is
// written unescaped and so must contain no TAB or line break, which would change the number of
// fields or lines.
void appendTrackLine(std::string& out, const RouteTrackState& track) {
    out += "track\t";
    out += track.trackKey;
    for (const bool flag : {track.master, track.auditionTrack, track.soloed}) {
        out += kTab;
        appendFlag(out, flag);
    }
    out += kTab;
    appendInteger(out, static_cast<std::int64_t>(track.hardwareOutputs.size()));
    out += '\n';
}

// The fields follow the member order of HardwareOutputSend, which differs from the key order used
// when talking to REAPER: phase comes last here.
void appendSendLine(std::string& out, const HardwareOutputSend& send) {
    out += "send\t";
    appendFlag(out, send.mute);
    out += kTab;
    appendFlag(out, send.mono);
    out += kTab;
    appendInteger(out, send.destinationChannel);
    // Outputs are compared exactly, so a digit lost in these three would make an unchanged output
    // look different after reading.
    for (const double value : {send.volume, send.pan, send.panLaw}) {
        out += kTab;
        appendDouble(out, value);
    }
    for (const std::int32_t value :
         {send.sendMode, send.automationMode, send.sourceChannel, send.slotHint, send.midiFlags}) {
        out += kTab;
        appendInteger(out, value);
    }
    out += kTab;
    appendFlag(out, send.phase);
    out += '\n';
}

// Every TAB cuts: empty fields count, a trailing TAB gives a trailing empty field.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find(kTab);
        // In the last field tab is npos, and substr then takes the rest. An empty line therefore
        // gives one empty field, not an empty list. The fields are views into the line and own no
        // text.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

// A number fills its whole field; leading white space and a sign are allowed.
std::string_view numberText(std::string_view field) {
    while (!field.empty() && isSpace(field.front())) {
        field.remove_prefix(1);
    }
    // A plus is dropped only when no second sign follows: "+5" becomes "5", but "+-5" keeps its
    // plus and does not turn into "-5". A lone "+" stays too. White space after the number is not
    // removed.
    if (field.size() > 1 && field.front() == '+' && field[1] != '-' && field[1] != '+') {
        field.remove_prefix(1);
    }
    return field;
}

std::optional<std::int64_t> readInteger(std::string_view field) {
    return parseInteger<std::int64_t>(numberText(field));
}

// Read as 64 bits first, so that 2147483648 is seen to be too large and refused instead of
// wrapping to a negative number.
std::optional<std::int32_t> readInt32(std::string_view field) {
    const std::optional<std::int64_t> value = readInteger(field);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

// Only 0 and 1 are flags; a 2 is refused and not taken for true.
std::optional<bool> readFlag(std::string_view field) {
    const std::optional<std::int64_t> value = readInteger(field);
    if (!value || (*value != 0 && *value != 1)) {
        return std::nullopt;
    }
    return *value == 1;
}

// Infinity and NaN are refused here as they are when reading from REAPER, so a state from text
// meets the same rule as a live one.
std::optional<double> readFinite(std::string_view field) {
    const std::optional<double> value = parseDouble(numberText(field));
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<HardwareOutputSend> readSendLine(std::string_view line) {
    const std::vector<std::string_view> fields = splitFields(line);
    // The tag and the twelve values. A line with an extra field is refused as well as a short one.
    if (fields.size() != 13 || fields[0] != "send") {
        return std::nullopt;
    }
    const auto mute = readFlag(fields[1]);
    const auto mono = readFlag(fields[2]);
    const auto destination = readInt32(fields[3]);
    const auto volume = readFinite(fields[4]);
    const auto pan = readFinite(fields[5]);
    const auto panLaw = readFinite(fields[6]);
    const auto sendMode = readInt32(fields[7]);
    const auto automationMode = readInt32(fields[8]);
    const auto sourceChannel = readInt32(fields[9]);
    const auto slotHint = readInt32(fields[10]);
    const auto midiFlags = readInt32(fields[11]);
    const auto phase = readFlag(fields[12]);
    // All fields are parsed first and judged together; no default stands in for a value that could
    // not be read.
    if (!mute || !mono || !destination || !volume || !pan || !panLaw || !sendMode ||
        !automationMode || !sourceChannel || !slotHint || !midiFlags || !phase) {
        return std::nullopt;
    }
    return HardwareOutputSend{.mute = *mute,
                              .mono = *mono,
                              .destinationChannel = *destination,
                              .volume = *volume,
                              .pan = *pan,
                              .panLaw = *panLaw,
                              .sendMode = *sendMode,
                              .automationMode = *automationMode,
                              .sourceChannel = *sourceChannel,
                              .slotHint = *slotHint,
                              .midiFlags = *midiFlags,
                              .phase = *phase};
}

// The track line and exactly as many send lines as it announces.
std::optional<RouteTrackState> readTrackBlock(std::string_view trackLine, TextLineReader& lines) {
    const std::vector<std::string_view> fields = splitFields(trackLine);
    // The tag, the key, three flags and the number of outputs. The key is taken as it stands,
    // without a check on its form.
    if (fields.size() != 6 || fields[0] != "track") {
        return std::nullopt;
    }
    const auto master = readFlag(fields[2]);
    const auto audition = readFlag(fields[3]);
    const auto soloed = readFlag(fields[4]);
    const auto count = readInteger(fields[5]);
    // A negative count would otherwise skip the loop below and pass for a track without outputs.
    if (!master || !audition || !soloed || !count || *count < 0) {
        return std::nullopt;
    }
    RouteTrackState track{.trackKey = std::string(fields[1]),
                          .master = *master,
                          .auditionTrack = *audition,
                          .soloed = *soloed,
                          .hardwareOutputs = {}};
    // The count is outside text: outputs grow as their lines are read, never ahead of them.
    for (std::int64_t i = 0; i < *count; ++i) {
        // If the count is 2 but only one output line follows, the next track line is read as an
        // output and fails on its tag; at the end of the text there is no line at all. An empty
        // line inside the block fails too.
        const std::optional<std::string_view> line = lines.next();
        const std::optional<HardwareOutputSend> send =
            line ? readSendLine(*line) : std::optional<HardwareOutputSend>();
        if (!send) {
            return std::nullopt;
        }
        track.hardwareOutputs.push_back(*send);
    }
    return track;
}

} // namespace

// An empty routing gives the header line alone, which reads back as an empty routing.
std::string serializeRoutingProjectState(const RoutingProjectState& routing) {
    std::string out(kRoutingProjectStateHeader);
    out += '\n';
    for (const RouteTrackState& track : routing) {
        appendTrackLine(out, track);
        // The announced count and these lines come from the same vector, so they agree as the
        // reader demands.
        for (const HardwareOutputSend& send : track.hardwareOutputs) {
            appendSendLine(out, send);
        }
    }
    return out;
}

std::optional<RoutingProjectState> deserializeRoutingProjectState(std::string_view text) {
    TextLineReader lines(text);
    // The whole line must equal the header. A text without any line fails as well, since an empty
    // optional equals no value.
    if (lines.next() != kRoutingProjectStateHeader) {
        return std::nullopt;
    }
    RoutingProjectState routing;
    while (const std::optional<std::string_view> line = lines.next()) {
        // The loop ends when no line is left, not at an empty one, so blank lines between track
        // blocks are allowed.
        if (line->empty()) {
            continue;
        }
        // The block takes its output lines from the same reader, so the loop goes on at the line
        // after them. An output line beyond the announced count lands here and is refused as a
        // track line.
        std::optional<RouteTrackState> track = readTrackBlock(*line, lines);
        if (!track) {
            return std::nullopt;
        }
        routing.push_back(std::move(*track));
    }
    return routing;
}

} // namespace tonvik
