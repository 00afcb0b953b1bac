#include "model/AdjustTargetText.h"

#include "model/NumberText.h"
#include "model/TextLineReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tonvik {

namespace {

// The TAB-separated fields of one line. No line of the format has more than a T line's 15,
// so they live on the stack: reading a line allocates nothing.
class Fields {
  public:
    static constexpr std::size_t capacity = 15;

    std::size_t size() const { return count_; }
    std::string_view operator[](std::size_t index) const { return fields_[index]; }
    void push_back(std::string_view field) { fields_[count_++] = field; }

  private:
    std::array<std::string_view, capacity> fields_{};
    std::size_t count_ = 0;
};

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

// The TAB-separated fields of a line, or nothing when it has more than maxFields, so a
// hostile line costs no more than the fields a well-formed one has.
std::optional<Fields> splitFields(std::string_view line, std::size_t maxFields) {
    Fields fields;
    maxFields = std::min(maxFields, Fields::capacity);
    while (fields.size() < maxFields) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
    return std::nullopt;
}

// The next line's fields, the tag included, when it has exactly count fields under that tag.
std::optional<Fields> readLine(TextLineReader& lines, std::string_view tag, std::size_t count) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) {
        return std::nullopt;
    }
    std::optional<Fields> fields = splitFields(*line, count);
    if (!fields || fields->size() != count || (*fields)[0] != tag) {
        return std::nullopt;
    }
    return fields;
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

// Four fields from first: value, coordinate (0 to 1), optional step identity, label.
std::optional<ResolvedTargetValue> readResolvedValue(const Fields& fields, std::size_t first) {
    const std::optional<double> value = readFinite(fields[first]);
    const std::optional<double> coordinate = readFinite(fields[first + 1]);
    if (!value || !coordinate || *coordinate < 0.0 || *coordinate > 1.0) {
        return std::nullopt;
    }
    ResolvedTargetValue resolved{*value, *coordinate, std::nullopt,
                                 unescapeField(fields[first + 3]), std::nullopt};
    // Signed, as the writer writes it: hosts may number steps below zero.
    if (const std::string_view step = fields[first + 2]; !step.empty()) {
        resolved.stepIdentity = parseInteger<std::int64_t>(step);
        if (!resolved.stepIdentity) {
            return std::nullopt;
        }
    }
    return resolved;
}

// A V line, or a legacy W line.
std::optional<ResolvedTargetValue> readValueLine(TextLineReader& lines, std::string_view tag) {
    const std::optional<Fields> fields = readLine(lines, tag, 5);
    if (!fields) {
        return std::nullopt;
    }
    return readResolvedValue(*fields, 1);
}

// A P line, or a legacy R line, which never has the suggested field.
std::optional<DiscreteValuePill> readPill(TextLineReader& lines, std::string_view tag,
                                          bool suggestedField) {
    const std::optional<Fields> fields = readLine(lines, tag, suggestedField ? 8 : 7);
    if (!fields || (*fields)[1].empty()) {
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> value = readResolvedValue(*fields, 2);
    const std::optional<double> weight = readFinite((*fields)[6]);
    if (!value || !weight || *weight < 0.0) {
        return std::nullopt;
    }
    DiscreteValuePill pill{unescapeField((*fields)[1]), std::move(*value), *weight, false};
    if (suggestedField) {
        const std::string_view suggested = (*fields)[7];
        if (suggested != "0" && suggested != "1") {
            return std::nullopt;
        }
        pill.suggested = suggested == "1";
    }
    return pill;
}

std::optional<ContinuousSearchSetup> readContinuous(TextLineReader& lines) {
    const std::optional<Fields> fields = readLine(lines, "C", 13);
    if (!fields) {
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> minimum = readResolvedValue(*fields, 1);
    std::optional<ResolvedTargetValue> maximum = readResolvedValue(*fields, 5);
    std::optional<ResolvedTargetValue> center = readResolvedValue(*fields, 9);
    if (!minimum || !maximum || !center ||
        minimum->normalizedCoordinate > maximum->normalizedCoordinate) {
        return std::nullopt;
    }
    return ContinuousSearchSetup{std::move(*minimum), std::move(*maximum), std::move(*center)};
}

std::optional<DiscreteSearchSetup> readDiscrete(TextLineReader& lines, bool suggestedField) {
    const std::optional<Fields> countLine = readLine(lines, "D", 2);
    if (!countLine) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> count = parseInteger<std::uint64_t>((*countLine)[1]);
    if (!count || *count == 0) {
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> current = readValueLine(lines, "V");
    if (!current) {
        return std::nullopt;
    }
    DiscreteSearchSetup discrete{{}, std::move(*current)};
    bool anyPositive = false;
    // The count is the text's claim, not a size: pills grow line by line, so a huge count
    // over a short text runs out of lines and is rejected.
    for (std::uint64_t i = 0; i < *count; ++i) {
        std::optional<DiscreteValuePill> pill = readPill(lines, "P", suggestedField);
        if (!pill) {
            return std::nullopt;
        }
        anyPositive = anyPositive || pill->weight > 0.0;
        discrete.pills.push_back(std::move(*pill));
    }
    if (!anyPositive) {
        return std::nullopt;
    }
    return discrete;
}

// The two-pill block of versions 7 and 8, from before discrete setups had their own lines.
struct LegacyPillBlock {
    std::int32_t mode = 0; // 0 means the block is read and dropped
    DiscreteSearchSetup discrete;
};

std::optional<LegacyPillBlock> readLegacyBlock(TextLineReader& lines) {
    const std::optional<Fields> fields = readLine(lines, "Q", 5);
    if (!fields) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> mode = integerIn<std::int32_t>((*fields)[1], 0, 2);
    const std::optional<std::uint64_t> key = parseInteger<std::uint64_t>((*fields)[2]);
    const std::optional<std::uint64_t> id = parseInteger<std::uint64_t>((*fields)[3]);
    const std::optional<std::uint64_t> count = parseInteger<std::uint64_t>((*fields)[4]);
    if (!mode || !key || !id || *id == 0 || count != std::uint64_t{2} ||
        (*key != 0) != (*mode == 1)) {
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> current = readValueLine(lines, "W");
    if (!current) {
        return std::nullopt;
    }
    std::optional<DiscreteValuePill> first = readPill(lines, "R", false);
    if (!first) {
        return std::nullopt;
    }
    std::optional<DiscreteValuePill> second = readPill(lines, "R", false);
    if (!second || !(first->weight > 0.0) || !(second->weight > 0.0) ||
        std::fabs(first->weight - second->weight) > kArithmeticTolerance ||
        hostResolvedTargetValuesEqual(first->value, second->value, kRoundingTolerance)) {
        return std::nullopt;
    }
    return LegacyPillBlock{*mode, {{std::move(*first), std::move(*second)}, std::move(*current)}};
}

// Only the fields of the kind's own address are examined.
std::optional<TargetIdentity> readIdentity(TargetKind kind, const Fields& fields) {
    TargetIdentity identity;
    identity.kind = kind;
    switch (kind) {
    case TargetKind::fxParameter:
    case TargetKind::fxWet: {
        const std::optional<std::int32_t> slot = parseInteger<std::int32_t>(fields[8]);
        const std::optional<std::int32_t> parameter = parseInteger<std::int32_t>(fields[9]);
        const std::optional<std::int32_t> location =
            integerIn<std::int32_t>(fields[10], kTrackFxChain, kMonitoringFxChain);
        if (!slot || !parameter || !location) {
            return std::nullopt;
        }
        identity.fxParameter = FxParameterAddress{
            unescapeField(fields[6]), unescapeField(fields[7]), *slot, *parameter, *location};
        return identity;
    }
    case TargetKind::trackVolume:
    case TargetKind::trackPan:
    case TargetKind::trackPhaseInvert:
        identity.trackGuid = unescapeField(fields[6]);
        return identity;
    case TargetKind::sendVolume:
    case TargetKind::sendPan:
    case TargetKind::sendPhaseInvert: {
        const std::optional<std::int32_t> slot = parseInteger<std::int32_t>(fields[13]);
        if (!slot) {
            return std::nullopt;
        }
        SendAddress send;
        send.trackGuid = unescapeField(fields[11]);
        send.destinationTrackGuid = unescapeField(fields[12]);
        send.sendSlot = *slot;
        identity.send = std::move(send);
        return identity;
    }
    }
    return std::nullopt;
}

std::optional<CapturedTarget> readTargetLine(std::string_view line) {
    const std::optional<Fields> fields = splitFields(line, 15);
    if (!fields || fields->size() != 15 || (*fields)[0] != "T") {
        return std::nullopt;
    }
    const std::optional<std::int32_t> kind = integerIn<std::int32_t>((*fields)[1], 0, 7);
    const std::optional<std::int32_t> policy = integerIn<std::int32_t>((*fields)[14], 0, 2);
    if (!kind || !policy) {
        return std::nullopt;
    }
    std::optional<TargetIdentity> identity = readIdentity(static_cast<TargetKind>(*kind), *fields);
    if (!identity) {
        return std::nullopt;
    }
    CapturedTarget target;
    target.identity = std::move(*identity);
    target.stableId = unescapeField((*fields)[2]);
    if (target.stableId.empty()) {
        target.stableId = stableTargetId(target.identity);
    }
    target.trackName = unescapeField((*fields)[3]);
    target.controlName = unescapeField((*fields)[4]);
    target.controlDetail = unescapeField((*fields)[5]);
    target.automationPolicy = static_cast<AutomationTargetPolicy>(*policy);
    return target;
}

// The lines from S through E into the target; "S -1" leaves it without a setup.
bool readSearchSetup(TextLineReader& lines, const TextVersion& version, CapturedTarget& target) {
    const std::optional<std::string_view> line = lines.next();
    const std::optional<Fields> fields = line ? splitFields(*line, 5) : std::nullopt;
    if (!fields || (*fields)[0] != "S") {
        return false;
    }
    if (fields->size() == 2 && (*fields)[1] == "-1") {
        return readEnd(lines);
    }
    if (fields->size() != (version.legacyBlocks ? 5u : 4u)) {
        return false;
    }
    const std::optional<std::int32_t> mode = integerIn<std::int32_t>((*fields)[1], 0, 1);
    const std::optional<bool> hasContinuous = readFlag((*fields)[2]);
    const std::optional<bool> hasDiscrete = readFlag((*fields)[3]);
    const std::optional<bool> hasLegacy =
        version.legacyBlocks ? readFlag((*fields)[4]) : std::optional<bool>(false);
    if (!mode || !hasContinuous || !hasDiscrete || !hasLegacy) {
        return false;
    }
    TargetSearchSetup setup;
    setup.activeMode = static_cast<TargetSearchMode>(*mode);
    if (*hasContinuous) {
        setup.continuous = readContinuous(lines);
        if (!setup.continuous) {
            return false;
        }
    }
    if (*hasDiscrete) {
        setup.discrete = readDiscrete(lines, version.suggestedField);
        if (!setup.discrete) {
            return false;
        }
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
    if (!activePartPresent || !readEnd(lines)) {
        return false;
    }
    target.searchSetup = std::move(setup);
    return true;
}

bool readTargetBody(TextLineReader& lines, const TextVersion& version, CapturedTarget& target) {
    const std::optional<Fields> fields = readLine(lines, "X", 3);
    if (!fields) {
        return false;
    }
    const std::optional<bool> participates = readFlag((*fields)[1]);
    const std::optional<bool> hidden = readFlag((*fields)[2]);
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
    const std::optional<Fields> flagLine = readLine(lines, "A", 2);
    const std::optional<bool> rangeFollowsCenter =
        flagLine ? readFlag((*flagLine)[1]) : std::nullopt;
    if (!rangeFollowsCenter) {
        return std::nullopt;
    }
    AdjustTargetList list;
    list.rangeFollowsCenter = *rangeFollowsCenter;
    while (const std::optional<std::string_view> line = lines.next()) {
        if (line->empty()) {
            continue;
        }
        std::optional<CapturedTarget> target = readTargetLine(*line);
        if (!target || !readTargetBody(lines, *version, *target)) {
            return std::nullopt;
        }
        // Duplicate ids stay as written; merging is the list's business, not the reader's.
        list.targets.push_back(std::move(*target));
    }
    return list;
}

AdjustTargetList deserializeAdjustTargets(std::string_view text) {
    return deserializeAdjustTargetsChecked(text).value_or(AdjustTargetList{});
}

} // namespace tonvik
