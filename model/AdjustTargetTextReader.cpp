#include "model/AdjustTargetText.h"

#include "model/NumberText.h"
#include "model/TextLineReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tonvik {

namespace {

// The TAB-separated fields of one line. No line of the format has more than a T line's 15,
// so they live on the stack: reading a line allocates nothing, and the slots are left
// uninitialised, since only the first size() are ever read. Each field knows whether it holds
// a backslash, so that a plain one is copied without a second look.
class Fields {
  public:
    static constexpr std::size_t capacity = 15;

    std::size_t size() const { return count_; }
    std::string_view operator[](std::size_t index) const {
        return {fields_[index].data, fields_[index].size};
    }
    void push_back(std::string_view field, bool escaped) {
        escaped_ |= static_cast<std::uint32_t>(escaped) << count_;
        fields_[count_++] = {field.data(), field.size()};
    }

    // The field's text with its escapes resolved, into out.
    void text(std::size_t index, std::string& out) const {
        if ((escaped_ >> index & 1u) != 0) {
            out = unescapeField((*this)[index]);
        } else {
            out.assign(fields_[index].data, fields_[index].size);
        }
    }

  private:
    struct Field {
        const char* data;
        std::size_t size;
    };
    std::array<Field, capacity> fields_;
    std::size_t count_ = 0;
    std::uint32_t escaped_ = 0; // bit i for field i
};

// The fewest bytes a target's lines can take ("T\t1", twelve TABs and "\t0", then "X\t0\t0",
// "S\t-1" and "E" without its line feed), and a P line (version 7's, with a one-byte id, an
// empty step and label, and one-digit numbers).
constexpr std::size_t shortestTarget = 30;
constexpr std::size_t shortestPillLine = 12;

// What a version allows beyond version 9's lines.
struct TextVersion {
    bool legacyBlocks = false;  // the fourth S field and the Q/W/R block
    bool suggestedField = true; // the P line's last field
};

std::optional<TextVersion> readHeader(std::string_view line) {
    if (line == "adjust_targets_v9") {
        return TextVersion{false, true};
    }
    if (line == "adjust_targets_v8") {
        return TextVersion{true, true};
    }
    if (line == "adjust_targets_v7") {
        return TextVersion{true, false};
    }
    return std::nullopt;
}

// The TABs and backslashes among the eight bytes at text, as the high bit of each such byte
// (the zero-byte test on the word XORed with each). A borrow can only mark a byte above a
// true one, so the lowest mark is exact.
std::uint64_t fieldMarks(const char* text) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    const std::uint64_t tabs = word ^ (ones * '\t');
    const std::uint64_t backslashes = word ^ (ones * '\\');
    return (((tabs - ones) & ~tabs) | ((backslashes - ones) & ~backslashes)) & highs;
}

// The place of the next TAB or backslash from `from`, or the line's size: eight bytes at a
// time, since fields are short and a search per field would cost more than its bytes.
std::size_t nextFieldMark(std::string_view line, std::size_t from) {
    for (; line.size() - from >= 8; from += 8) {
        if (const std::uint64_t marks = fieldMarks(line.data() + from); marks != 0) {
            return from + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
    }
    while (from < line.size() && line[from] != '\t' && line[from] != '\\') {
        ++from;
    }
    return from;
}

// The TAB-separated fields of a line into fields, or false when it has more than maxFields,
// so a hostile line costs no more than the fields a well-formed one has.
bool splitFields(std::string_view line, std::size_t maxFields, Fields& fields) {
    maxFields = std::min(maxFields, Fields::capacity);
    std::size_t start = 0;
    bool escaped = false;
    for (std::size_t i = nextFieldMark(line, 0); i < line.size(); i = nextFieldMark(line, i + 1)) {
        if (line[i] == '\\') {
            escaped = true;
            continue;
        }
        if (fields.size() + 1 >= maxFields) {
            return false;
        }
        fields.push_back(line.substr(start, i - start), escaped);
        start = i + 1;
        escaped = false;
    }
    fields.push_back(line.substr(start), escaped);
    return true;
}

// The next line's fields, the tag included, when it has exactly count fields under that tag.
bool readLine(TextLineReader& lines, std::string_view tag, std::size_t count, Fields& fields) {
    const std::optional<std::string_view> line = lines.next();
    return line && splitFields(*line, count, fields) && fields.size() == count && fields[0] == tag;
}

bool readEnd(TextLineReader& lines) {
    return lines.next() == std::string_view("E");
}

template <typename T> std::optional<T> integerIn(std::string_view text, T low, T high) {
    const std::optional<T> value = parseInteger<T>(text);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> readFlag(std::string_view text) {
    const std::optional<std::int32_t> value = integerIn<std::int32_t>(text, 0, 1);
    if (!value) {
        return std::nullopt;
    }
    return *value == 1;
}

std::optional<double> readFinite(std::string_view text) {
    const std::optional<double> value = parseDouble(text);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// The readers below fill their part of the target in place: a target is large, and a list
// read builds many. A part left half filled does no harm, since one wrong line refuses the
// whole text.

// Four fields from first: value, coordinate (0 to 1), optional step identity, label.
bool readResolvedValue(const Fields& fields, std::size_t first, ResolvedTargetValue& resolved) {
    const std::optional<double> value = readFinite(fields[first]);
    const std::optional<double> coordinate = readFinite(fields[first + 1]);
    if (!value || !coordinate || *coordinate < 0.0 || *coordinate > 1.0) {
        return false;
    }
    resolved.value = *value;
    resolved.normalizedCoordinate = *coordinate;
    // Signed, as the writer writes it: hosts may number steps below zero.
    if (const std::string_view step = fields[first + 2]; !step.empty()) {
        resolved.stepIdentity = parseInteger<std::int64_t>(step);
        if (!resolved.stepIdentity) {
            return false;
        }
    }
    fields.text(first + 3, resolved.label);
    return true;
}

// A V line, or a legacy W line.
bool readValueLine(TextLineReader& lines, std::string_view tag, ResolvedTargetValue& resolved) {
    Fields fields;
    return readLine(lines, tag, 5, fields) && readResolvedValue(fields, 1, resolved);
}

// A P line, or a legacy R line, which never has the suggested field.
bool readPill(TextLineReader& lines, std::string_view tag, bool suggestedField,
              DiscreteValuePill& pill) {
    Fields fields;
    if (!readLine(lines, tag, suggestedField ? 8 : 7, fields) || fields[1].empty() ||
        !readResolvedValue(fields, 2, pill.value)) {
        return false;
    }
    const std::optional<double> weight = readFinite(fields[6]);
    if (!weight || *weight < 0.0) {
        return false;
    }
    pill.weight = *weight;
    if (suggestedField) {
        const std::string_view suggested = fields[7];
        if (suggested != "0" && suggested != "1") {
            return false;
        }
        pill.suggested = suggested == "1";
    }
    fields.text(1, pill.id);
    return true;
}

bool readContinuous(TextLineReader& lines, ContinuousSearchSetup& continuous) {
    Fields fields;
    return readLine(lines, "C", 13, fields) && readResolvedValue(fields, 1, continuous.minimum) &&
           readResolvedValue(fields, 5, continuous.maximum) &&
           readResolvedValue(fields, 9, continuous.center) &&
           continuous.minimum.normalizedCoordinate <= continuous.maximum.normalizedCoordinate;
}

bool readDiscrete(TextLineReader& lines, bool suggestedField, DiscreteSearchSetup& discrete) {
    Fields countLine;
    if (!readLine(lines, "D", 2, countLine)) {
        return false;
    }
    const std::optional<std::uint64_t> count = parseInteger<std::uint64_t>(countLine[1]);
    if (!count || *count == 0 || !readValueLine(lines, "V", discrete.current)) {
        return false;
    }
    bool anyPositive = false;
    // The count is the text's claim, not a size: room is made only for the pills the rest of
    // the text can hold, so a huge count over a short text runs out of lines and is rejected.
    discrete.pills.reserve(std::min<std::uint64_t>(*count, lines.rest().size() / shortestPillLine));
    for (std::uint64_t i = 0; i < *count; ++i) {
        DiscreteValuePill& pill = discrete.pills.emplace_back();
        if (!readPill(lines, "P", suggestedField, pill)) {
            return false;
        }
        anyPositive = anyPositive || pill.weight > 0.0;
    }
    return anyPositive;
}

// The targets the text's T lines announce, but never more than a text of its length can hold,
// so that room made for them ahead is never more than a valid text of that length needs.
std::size_t announcedTargets(std::string_view text) {
    std::size_t count = 0;
    TextLineReader lines(text);
    while (const std::optional<std::string_view> line = lines.next()) {
        count += line->starts_with("T\t");
    }
    return std::min(count, text.size() / shortestTarget);
}

// The two-pill block of versions 7 and 8, from before discrete setups had their own lines.
struct LegacyPillBlock {
    std::int32_t mode = 0; // 0 means the block is read and dropped
    DiscreteSearchSetup discrete;
};

std::optional<LegacyPillBlock> readLegacyBlock(TextLineReader& lines) {
    Fields fields;
    if (!readLine(lines, "Q", 5, fields)) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> mode = integerIn<std::int32_t>(fields[1], 0, 2);
    const std::optional<std::uint64_t> key = parseInteger<std::uint64_t>(fields[2]);
    const std::optional<std::uint64_t> id = parseInteger<std::uint64_t>(fields[3]);
    const std::optional<std::uint64_t> count = parseInteger<std::uint64_t>(fields[4]);
    if (!mode || !key || !id || *id == 0 || count != std::uint64_t{2} ||
        (*key != 0) != (*mode == 1)) {
        return std::nullopt;
    }
    LegacyPillBlock block{*mode, {{DiscreteValuePill{}, DiscreteValuePill{}}, {}}};
    const DiscreteValuePill& first = block.discrete.pills[0];
    const DiscreteValuePill& second = block.discrete.pills[1];
    if (!readValueLine(lines, "W", block.discrete.current) ||
        !readPill(lines, "R", false, block.discrete.pills[0]) ||
        !readPill(lines, "R", false, block.discrete.pills[1]) || !(first.weight > 0.0) ||
        !(second.weight > 0.0) || std::fabs(first.weight - second.weight) > kArithmeticTolerance ||
        hostResolvedTargetValuesEqual(first.value, second.value, kRoundingTolerance)) {
        return std::nullopt;
    }
    return block;
}

// Only the fields of the kind's own address are examined.
bool readIdentity(TargetKind kind, const Fields& fields, TargetIdentity& identity) {
    identity.kind = kind;
    switch (kind) {
    case TargetKind::fxParameter:
    case TargetKind::fxWet: {
        const std::optional<std::int32_t> slot = parseInteger<std::int32_t>(fields[8]);
        const std::optional<std::int32_t> parameter = parseInteger<std::int32_t>(fields[9]);
        const std::optional<std::int32_t> location =
            integerIn<std::int32_t>(fields[10], kTrackFxChain, kMonitoringFxChain);
        if (!slot || !parameter || !location) {
            return false;
        }
        FxParameterAddress& address = identity.fxParameter.emplace();
        fields.text(6, address.trackGuid);
        fields.text(7, address.fxGuid);
        address.fxSlot = *slot;
        address.parameterIndex = *parameter;
        address.chainLocation = *location;
        return true;
    }
    case TargetKind::trackVolume:
    case TargetKind::trackPan:
    case TargetKind::trackPhaseInvert:
        fields.text(6, identity.trackGuid.emplace());
        return true;
    case TargetKind::sendVolume:
    case TargetKind::sendPan:
    case TargetKind::sendPhaseInvert: {
        const std::optional<std::int32_t> slot = parseInteger<std::int32_t>(fields[13]);
        if (!slot) {
            return false;
        }
        SendAddress& send = identity.send.emplace();
        fields.text(11, send.trackGuid);
        fields.text(12, send.destinationTrackGuid);
        send.sendSlot = *slot;
        return true;
    }
    }
    return false;
}

bool readTargetLine(std::string_view line, CapturedTarget& target) {
    Fields fields;
    if (!splitFields(line, 15, fields) || fields.size() != 15 || fields[0] != "T") {
        return false;
    }
    const std::optional<std::int32_t> kind = integerIn<std::int32_t>(fields[1], 0, 7);
    const std::optional<std::int32_t> policy = integerIn<std::int32_t>(fields[14], 0, 2);
    if (!kind || !policy ||
        !readIdentity(static_cast<TargetKind>(*kind), fields, target.identity)) {
        return false;
    }
    fields.text(2, target.stableId);
    if (target.stableId.empty()) {
        target.stableId = stableTargetId(target.identity);
    }
    fields.text(3, target.trackName);
    fields.text(4, target.controlName);
    fields.text(5, target.controlDetail);
    target.automationPolicy = static_cast<AutomationTargetPolicy>(*policy);
    return true;
}

// The lines from S through E into the target; "S -1" leaves it without a setup.
bool readSearchSetup(TextLineReader& lines, const TextVersion& version, CapturedTarget& target) {
    const std::optional<std::string_view> line = lines.next();
    Fields fields;
    if (!line || !splitFields(*line, 5, fields) || fields[0] != "S") {
        return false;
    }
    if (fields.size() == 2 && fields[1] == "-1") {
        return readEnd(lines);
    }
    if (fields.size() != (version.legacyBlocks ? 5u : 4u)) {
        return false;
    }
    const std::optional<std::int32_t> mode = integerIn<std::int32_t>(fields[1], 0, 1);
    const std::optional<bool> hasContinuous = readFlag(fields[2]);
    const std::optional<bool> hasDiscrete = readFlag(fields[3]);
    const std::optional<bool> hasLegacy =
        version.legacyBlocks ? readFlag(fields[4]) : std::optional<bool>(false);
    if (!mode || !hasContinuous || !hasDiscrete || !hasLegacy) {
        return false;
    }
    TargetSearchSetup& setup = target.searchSetup.emplace();
    setup.activeMode = static_cast<TargetSearchMode>(*mode);
    if (*hasContinuous && !readContinuous(lines, setup.continuous.emplace())) {
        return false;
    }
    if (*hasDiscrete && !readDiscrete(lines, version.suggestedField, setup.discrete.emplace())) {
        return false;
    }
    if (*hasLegacy) {
        std::optional<LegacyPillBlock> legacy = readLegacyBlock(lines);
        if (!legacy) {
            return false;
        }
        if (legacy->mode != 0) {
            if (setup.activeMode != TargetSearchMode::discrete) {
                return false;
            }
            setup.discrete = std::move(legacy->discrete);
        }
    }
    const bool activePartPresent = setup.activeMode == TargetSearchMode::discrete
                                       ? setup.discrete.has_value()
                                       : setup.continuous.has_value();
    return activePartPresent && readEnd(lines);
}

bool readTargetBody(TextLineReader& lines, const TextVersion& version, CapturedTarget& target) {
    Fields fields;
    if (!readLine(lines, "X", 3, fields)) {
        return false;
    }
    const std::optional<bool> participates = readFlag(fields[1]);
    const std::optional<bool> hidden = readFlag(fields[2]);
    if (!participates || !hidden) {
        return false;
    }
    target.participates = *participates;
    target.hidden = *hidden;
    return readSearchSetup(lines, version, target);
}

} // namespace

std::optional<AdjustTargetList> deserializeAdjustTargetsChecked(std::string_view text) {
    TextLineReader lines(text);
    const std::optional<std::string_view> header = lines.next();
    const std::optional<TextVersion> version = header ? readHeader(*header) : std::nullopt;
    if (!version) {
        return std::nullopt;
    }
    Fields flagLine;
    const std::optional<bool> rangeFollowsCenter =
        readLine(lines, "A", 2, flagLine) ? readFlag(flagLine[1]) : std::nullopt;
    if (!rangeFollowsCenter) {
        return std::nullopt;
    }
    AdjustTargetList list;
    list.rangeFollowsCenter = *rangeFollowsCenter;
    list.targets.reserve(announcedTargets(lines.rest()));
    while (const std::optional<std::string_view> line = lines.next()) {
        if (line->empty()) {
            continue;
        }
        // Duplicate ids stay as written; merging is the list's business, not the reader's.
        CapturedTarget& target = list.targets.emplace_back();
        if (!readTargetLine(*line, target) || !readTargetBody(lines, *version, target)) {
            return std::nullopt;
        }
    }
    return list;
}

AdjustTargetList deserializeAdjustTargets(std::string_view text) {
    return deserializeAdjustTargetsChecked(text).value_or(AdjustTargetList{});
}

} // namespace tonvik
