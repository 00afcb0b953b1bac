/*
 * Converts a live preview record to tab-separated text and back, and keeps that text in the
 * project's extension state. The functions for a single line do the field work, and the
 * whole-record functions add the header and enforce the order of lines. Saving runs the full
 * circle: serialize, parse, compare, store, load, compare again. One key serves both as the name
 * of the stored entry and as the first line of its text, so text written under another key is
 * refused.
 */
#include "reaper/targets/ReaperLivePreviewRecord.h"

#include "model/NumberText.h"
#include "reaper/normgain/ReaperNormGainBypassRecord.h"
#include "reaper/projectstate/ReaperExtStateRecord.h"

#include <cmath>
#include <span>
#include <vector>

namespace tonvik {

namespace {

// The "G" tag, six stage fields and the gain. The reader derives the width of the stage part from
// this number, so a new stage field must change it too.
constexpr std::size_t kStageFieldCount = 8;
// The tag, the kind, two GUID fields, slot, parameter, chain location and value. Each target line
// has all eight, with placeholders where its kind has no use for a field.
constexpr std::size_t kTargetFieldCount = 8;

using Fields = std::vector<std::string_view>;

// Infinities and NaN are refused along with unparsable text, so a damaged number cannot become a
// value to give back.
std::optional<double> finiteOf(std::string_view field) {
    const std::optional<double> value = parseDouble(field);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The text goes in without escaping, so it must hold no tab or newline. One that does would split
// into other fields on reading, and the comparison in saveLivePreviewRecord then refuses the
// record.
void appendField(std::string& out, std::string_view text) {
    out += '\t';
    out += text;
}

void appendIntegerField(std::string& out, std::int64_t value) {
    out += '\t';
    appendInteger(out, value);
}

} // namespace

void appendLivePreviewStageLine(std::string& out,
                                const LivePreviewRestoreRecord::NormGain& normGain) {
    out += "G\t";
    appendNormGainStageFields(out, normGain.stage);
    out += '\t';
    appendDouble(out, normGain.gainDb);
    out += '\n';
}

// Whichever address the target holds, five address fields follow the kind, so the value is always
// the eighth field. An FX address wins over a send, and a target with neither is written as a
// track.
void appendLivePreviewTargetLine(std::string& out, const LivePreviewRestoreRecord::Target& entry) {
    const TargetIdentity& target = entry.target;
    out += 'T';
    appendIntegerField(out, static_cast<std::int32_t>(target.kind));
    if (target.fxParameter) {
        const FxParameterAddress& fx = *target.fxParameter;
        appendField(out, fx.trackGuid);
        appendField(out, fx.fxGuid);
        appendIntegerField(out, fx.fxSlot);
        appendIntegerField(out, fx.parameterIndex);
        appendIntegerField(out, fx.chainLocation);
    } else if (target.send) {
        appendField(out, target.send->trackGuid);
        appendField(out, target.send->destinationTrackGuid);
        appendIntegerField(out, target.send->sendSlot);
        // A send has no parameter or chain: -1 and 0 hold their places, and the reader insists on
        // exactly these two.
        out += "\t-1\t0";
    } else {
        // A missing track GUID becomes an empty field, which the reader refuses, so such a target
        // cannot be saved. The placeholders after it are an empty second GUID, slot -1, parameter
        // -1 and chain 0.
        appendField(out, target.trackGuid.value_or(""));
        out += "\t\t-1\t-1\t0";
    }
    out += '\t';
    appendDouble(out, entry.value);
    out += '\n';
}

// Checks the count but not the tag, which the callers have matched before they call.
std::optional<LivePreviewRestoreRecord::NormGain> livePreviewStageOfFields(const Fields& fields) {
    if (fields.size() != kStageFieldCount) {
        return std::nullopt;
    }
    // Fields 1 to 6 are the stage: the tag is before them and the gain, field 7, after them.
    std::optional<NormGainStageIdentity> stage =
        normGainStageOfFields(std::span(fields).subspan(1, kStageFieldCount - 2));
    const std::optional<double> gain = finiteOf(fields.back());
    if (!stage || !gain) {
        return std::nullopt;
    }
    return LivePreviewRestoreRecord::NormGain{std::move(*stage), *gain};
}

// Only the fields of the kind's own address may carry anything.
std::optional<LivePreviewRestoreRecord::Target> livePreviewTargetOfFields(const Fields& fields) {
    // The count is tested first because the fields are indexed without further checks. Every kind
    // needs a track GUID, so an empty one ends the reading here.
    if (fields.size() != kTargetFieldCount || fields[2].empty()) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> kind = parseInteger<std::int32_t>(fields[1]);
    const std::optional<std::int32_t> slot = parseInteger<std::int32_t>(fields[4]);
    const std::optional<std::int32_t> parameter = parseInteger<std::int32_t>(fields[5]);
    const std::optional<std::int32_t> chain = parseInteger<std::int32_t>(fields[6]);
    const std::optional<double> value = finiteOf(fields[7]);
    // The range is checked on the plain integer, before the cast, so that no number outside the
    // known kinds becomes a TargetKind. fxWet is the highest one accepted.
    if (!kind || *kind < 0 || *kind > static_cast<std::int32_t>(TargetKind::fxWet) || !slot ||
        !parameter || !chain || !value) {
        return std::nullopt;
    }
    LivePreviewRestoreRecord::Target entry;
    entry.target.kind = static_cast<TargetKind>(*kind);
    entry.value = *value;
    const TargetKind targetKind = entry.target.kind;
    // This test must come before the send test: fxWet is the highest accepted kind and would pass
    // the >= comparison there as well.
    if (targetKind == TargetKind::fxParameter || targetKind == TargetKind::fxWet) {
        if (*chain < kTrackFxChain || *chain > kMonitoringFxChain) {
            return std::nullopt;
        }
        // The FX GUID may be empty here, which leaves an address by slot alone.
        entry.target.fxParameter = FxParameterAddress{
            std::string(fields[2]), std::string(fields[3]), *slot, *parameter, *chain};
    } else if (targetKind >= TargetKind::sendVolume) {
        if (*parameter != -1 || *chain != 0) {
            return std::nullopt;
        }
        // An empty destination GUID is accepted: the send is then known by its slot only.
        SendAddress& send = entry.target.send.emplace();
        send.trackGuid = fields[2];
        send.destinationTrackGuid = fields[3];
        send.sendSlot = *slot;
    } else {
        if (!fields[3].empty() || *slot != -1 || *parameter != -1 || *chain != 0) {
            return std::nullopt;
        }
        entry.target.trackGuid = std::string(fields[2]);
    }
    return entry;
}

// Targets are compared place by place, so the same entries in another order count as different.
// Values must be exactly equal, without tolerance, which means a number has to survive the trip
// through text unchanged. A NaN never equals itself, so a record holding one is never the same as
// its copy.
bool sameLivePreviewRecord(const LivePreviewRestoreRecord& a, const LivePreviewRestoreRecord& b) {
    const auto sameStage = [](const LivePreviewRestoreRecord::NormGain& x,
                              const LivePreviewRestoreRecord::NormGain& y) {
        return x.gainDb == y.gainDb && sameSavedNormGainStage(x.stage, y.stage);
    };
    // The gains are dereferenced only after both records are known to have one or both to lack
    // one. The equal sizes found here make the indexing of b in the loop valid.
    if (a.targets.size() != b.targets.size() || a.normGain.has_value() != b.normGain.has_value() ||
        (a.normGain && !sameStage(*a.normGain, *b.normGain))) {
        return false;
    }
    for (std::size_t i = 0; i < a.targets.size(); ++i) {
        if (a.targets[i].target != b.targets[i].target ||
            a.targets[i].value != b.targets[i].value) {
            return false;
        }
    }
    return true;
}

std::string serializeLivePreviewRecord(const LivePreviewRestoreRecord& record,
                                       std::string_view key) {
    std::string out(key);
    out += '\n';
    if (record.normGain) {
        appendLivePreviewStageLine(out, *record.normGain);
    }
    for (const LivePreviewRestoreRecord::Target& entry : record.targets) {
        appendLivePreviewTargetLine(out, entry);
    }
    return out;
}

std::optional<LivePreviewRestoreRecord> deserializeLivePreviewRecord(std::string_view text,
                                                                     std::string_view key) {
    // The newline check stops a key that is only the beginning of a longer one: for key "ab", the
    // text "abc" and a newline starts with the key but has "c" where the newline must be. Text
    // that ends right after the key gives an empty substr and is refused too.
    if (!text.starts_with(key) || text.substr(key.size(), 1) != "\n") {
        return std::nullopt;
    }
    text.remove_prefix(key.size() + 1);
    LivePreviewRestoreRecord record;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A last line without its newline means the text was cut short, and the whole record is
        // refused rather than given back in part.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const Fields fields = recordFieldsOf(text.substr(0, end));
        text.remove_prefix(end + 1);
        // The stage line is taken once and only ahead of the targets. A second "G", or one after a
        // "T", falls through to the final branch and is refused.
        if (fields[0] == "G" && !record.normGain && record.targets.empty()) {
            record.normGain = livePreviewStageOfFields(fields);
            if (!record.normGain) {
                return std::nullopt;
            }
        } else if (fields[0] == "T") {
            std::optional<LivePreviewRestoreRecord::Target> entry =
                livePreviewTargetOfFields(fields);
            if (!entry) {
                return std::nullopt;
            }
            record.targets.push_back(std::move(*entry));
        } else {
            return std::nullopt;
        }
    }
    // A header alone is no record. It follows that saveLivePreviewRecord refuses a record with
    // neither targets nor a stage; clearLivePreviewRecord is the way to store nothing.
    if (record.targets.empty() && !record.normGain) {
        return std::nullopt;
    }
    return record;
}

LivePreviewRecordRead loadLivePreviewRecord(const NativeOperation& operation, const char* key) {
    return loadExtStateRecord<LivePreviewRestoreRecord>(
        operation, key,
        [key](std::string_view text) { return deserializeLivePreviewRecord(text, key); });
}

bool saveLivePreviewRecord(const NativeOperation& operation, const LivePreviewRestoreRecord& record,
                           const char* key) {
    const std::string text = serializeLivePreviewRecord(record, key);
    const std::optional<LivePreviewRestoreRecord> back = deserializeLivePreviewRecord(text, key);
    // The trial parse and comparison come before the store, so a record the format cannot carry
    // leaves the stored text as it was.
    if (!back || !sameLivePreviewRecord(*back, record) ||
        !storeExtStateRecord(operation, key, text.c_str())) {
        return false;
    }
    // From here on false no longer means that nothing was written: the store has reported success,
    // but what came back could not be read or differs.
    const LivePreviewRecordRead stored = loadLivePreviewRecord(operation, key);
    return stored.record && sameLivePreviewRecord(*stored.record, record);
}

// Stores an empty text, which deserializeLivePreviewRecord never accepts as a record because the
// header is absent.
bool clearLivePreviewRecord(const NativeOperation& operation, const char* key) {
    return storeExtStateRecord(operation, key, "");
}

} // namespace tonvik
