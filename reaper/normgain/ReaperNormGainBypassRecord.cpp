/*
 * Writes a temporary-bypass record as text, reads it back strictly, and passes it to and from the
 * project's extension state through the shared record helpers. Saving goes through both
 * directions: the record is serialised, parsed again and compared before the text is stored.
 * Loading hands the same parser to the loader, so a text is held to one format either way.
 */
#include "reaper/normgain/ReaperNormGainBypassRecord.h"

#include "model/NumberText.h"
#include "reaper/projectstate/ReaperExtStateRecord.h"

#include <vector>

namespace tonvik {

namespace {

constexpr std::string_view kHeader = "norm_gain_bypass_restore_v1";
constexpr std::size_t kStageFieldCount = 6;

} // namespace

// Nothing is escaped: a TAB inside the key or the GUID would add a field, and the reader, which
// counts fields exactly, would refuse the line.
void appendNormGainStageFields(std::string& out, const NormGainStageIdentity& stage) {
    appendInteger(out, static_cast<std::int32_t>(stage.placement));
    out += '\t';
    out += stage.trackKey;
    out += '\t';
    out += stage.fxGuid;
    out += '\t';
    appendInteger(out, stage.bySlot);
    out += '\t';
    appendInteger(out, stage.fxSlot.value_or(-1));
    out += '\t';
    appendInteger(out, stage.recognizedByName);
}

std::optional<NormGainStageIdentity>
normGainStageOfFields(std::span<const std::string_view> fields) {
    if (fields.size() != kStageFieldCount || fields[1].empty()) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> placement = parseInteger<std::int32_t>(fields[0]);
    const std::optional<bool> bySlot = recordFlagOf(fields[3]);
    const std::optional<std::int32_t> slot = parseInteger<std::int32_t>(fields[4]);
    const std::optional<bool> byName = recordFlagOf(fields[5]);
    // A stage found by slot needs a slot of 0 or more, any other needs an FX GUID: by slot 1 with
    // slot -1 is refused, and so is by slot 0 with an empty GUID. By slot 0 with both a GUID and a
    // slot is accepted.
    if (!placement || (*placement != 0 && *placement != 1) || !bySlot || !slot || *slot < -1 ||
        !byName || (*bySlot && *slot < 0) || (!*bySlot && fields[2].empty())) {
        return std::nullopt;
    }
    NormGainStageIdentity stage;
    stage.placement = static_cast<NormGainStagePlacement>(*placement);
    stage.trackKey = fields[1];
    stage.fxGuid = fields[2];
    stage.bySlot = *bySlot ? 1 : 0;
    if (*slot >= 0) {
        stage.fxSlot = *slot;
    }
    stage.recognizedByName = *byName ? 1 : 0;
    return stage;
}

// The track name is left out on purpose: a stage read from a record has none, so comparing it
// would make the save's check fail for a named track.
bool sameSavedNormGainStage(const NormGainStageIdentity& a, const NormGainStageIdentity& b) {
    return a.trackKey == b.trackKey && a.fxGuid == b.fxGuid && a.fxSlot == b.fxSlot &&
           a.bySlot == b.bySlot && a.placement == b.placement &&
           a.recognizedByName == b.recognizedByName;
}

bool sameNormGainBypassRecord(const NormGainBypassRecord& a, const NormGainBypassRecord& b) {
    return a.enabled == b.enabled && sameSavedNormGainStage(a.stage, b.stage);
}

std::string serializeNormGainBypassRecord(const NormGainBypassRecord& record) {
    std::string out(kHeader);
    out += '\n';
    appendNormGainStageFields(out, record.stage);
    out += '\t';
    out += record.enabled ? '1' : '0';
    out += '\n';
    return out;
}

std::optional<NormGainBypassRecord> deserializeNormGainBypassRecord(std::string_view text) {
    if (!text.starts_with(kHeader) || text.substr(kHeader.size(), 1) != "\n" ||
        !text.ends_with('\n')) {
        return std::nullopt;
    }
    // When the text is only the header and a line feed, that one line feed passes both checks
    // above; the length wraps round, but substr at the end of the text still gives an empty line.
    const std::string_view line = text.substr(kHeader.size() + 1, text.size() - kHeader.size() - 2);
    const std::vector<std::string_view> fields = recordFieldsOf(line);
    // Seven fields, the stage's six and the enabled flag; first() and back() below rely on this
    // count.
    if (fields.size() != kStageFieldCount + 1) {
        return std::nullopt;
    }
    const std::optional<NormGainStageIdentity> stage =
        normGainStageOfFields(std::span(fields).first(kStageFieldCount));
    const std::optional<bool> enabled = recordFlagOf(fields.back());
    if (!stage || !enabled) {
        return std::nullopt;
    }
    return NormGainBypassRecord{*stage, *enabled};
}

NormGainBypassRecordRead loadNormGainBypassRecord(const NativeOperation& operation) {
    return loadExtStateRecord<NormGainBypassRecord>(
        operation, kNormGainBypassRecordKey,
        [](std::string_view text) { return deserializeNormGainBypassRecord(text); });
}

bool saveNormGainBypassRecord(const NativeOperation& operation,
                              const NormGainBypassRecord& record) {
    const std::string text = serializeNormGainBypassRecord(record);
    const std::optional<NormGainBypassRecord> back = deserializeNormGainBypassRecord(text);
    return back && sameNormGainBypassRecord(*back, record) &&
           storeExtStateRecord(operation, kNormGainBypassRecordKey, text.c_str());
}

// Clearing is itself a store, of the empty text, and can fail; the restore after a bypass then
// reports failure.
bool clearNormGainBypassRecord(const NativeOperation& operation) {
    return storeExtStateRecord(operation, kNormGainBypassRecordKey, "");
}

} // namespace tonvik
