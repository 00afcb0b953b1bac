/*
 * Converts a winner apply record to text and back, and stores it in the project's extension state
 * with the same double check as the live preview record. After the key line comes at most one
 * stage line, "I" for an inserted stage or "G" for a gain to give back. Then each target has a "T"
 * line, which may be followed by an "E" line with its envelope and one "P" line per point. The "G"
 * and "T" lines are written and parsed by the live preview record's functions, so a change to that
 * format changes this one too.
 */
#include "reaper/targets/ReaperWinnerApplyRecord.h"

#include "model/NumberText.h"
#include "reaper/normgain/ReaperNormGainBypassRecord.h"
#include "reaper/projectstate/ReaperExtStateRecord.h"
#include "reaper/targets/ReaperLivePreviewRecord.h"

#include <cmath>

namespace tonvik {

namespace {

// The "P" tag, time, value, shape, tension and the selected flag, in the order appendPoint writes
// them and pointOf reads them.
constexpr std::size_t kPointFieldCount = 6;
// More points than any envelope REAPER is asked to hold back is a damaged count.
constexpr std::int64_t kMostPoints = 10'000'000;

using Fields = std::vector<std::string_view>;

void appendPoint(std::string& out, const EnvelopePointSnapshot& point) {
    out += "P\t";
    appendDouble(out, point.time);
    out += '\t';
    appendDouble(out, point.value);
    out += '\t';
    appendInteger(out, point.shape);
    out += '\t';
    appendDouble(out, point.tension);
    out += point.selected ? "\t1\n" : "\t0\n";
}

std::optional<EnvelopePointSnapshot> pointOf(const Fields& fields) {
    if (fields.size() != kPointFieldCount || fields[0] != "P") {
        return std::nullopt;
    }
    const std::optional<double> time = parseDouble(fields[1]);
    const std::optional<double> value = parseDouble(fields[2]);
    const std::optional<std::int32_t> shape = parseInteger<std::int32_t>(fields[3]);
    const std::optional<double> tension = parseDouble(fields[4]);
    const std::optional<bool> selected = recordFlagOf(fields[5]);
    // All three doubles must be finite, while the shape may be any 32-bit integer.
    if (!time || !value || !shape || !tension || !selected || !std::isfinite(*time) ||
        !std::isfinite(*value) || !std::isfinite(*tension)) {
        return std::nullopt;
    }
    return EnvelopePointSnapshot{*time, *value, *shape, *tension, *selected};
}

// The text's lines, each ending in a newline; none when the last one does not.
std::optional<std::vector<Fields>> linesOf(std::string_view text) {
    // The fields are views into the text given, so that text must outlive the result. An empty
    // text gives an empty list, not none.
    std::vector<Fields> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        lines.push_back(recordFieldsOf(text.substr(0, end)));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The "E" line at `at` and its points; advances `at` past them.
std::optional<WinnerApplyRestoreRecord::Envelope> envelopeOf(const std::vector<Fields>& lines,
                                                             std::size_t& at) {
    const Fields& head = lines[at];
    const std::optional<std::int64_t> count =
        head.size() == 3 ? parseInteger<std::int64_t>(head[2]) : std::nullopt;
    // The count may not exceed the lines left after the head, which keeps the loop below inside
    // the list: a head at index 2 of 5 lines leaves room for 5 - 2 - 1 = 2 points. The caller has
    // already checked that `at` is valid and that the tag is "E".
    if (!count || *count < 0 || *count > kMostPoints || head[1].empty() ||
        static_cast<std::uint64_t>(*count) > lines.size() - at - 1) {
        return std::nullopt;
    }
    WinnerApplyRestoreRecord::Envelope envelope{std::string(head[1]), {}};
    for (std::int64_t i = 0; i < *count; ++i) {
        std::optional<EnvelopePointSnapshot> point = pointOf(lines[++at]);
        if (!point) {
            return std::nullopt;
        }
        envelope.points.push_back(*point);
    }
    ++at;
    return envelope;
}

} // namespace

bool sameWinnerApplyRecord(const WinnerApplyRestoreRecord& a, const WinnerApplyRestoreRecord& b) {
    // The live preview record's comparison covers the stage and the plain values.
    LivePreviewRestoreRecord x, y;
    x.normGain = a.stageGain;
    y.normGain = b.stageGain;
    for (const WinnerApplyRestoreRecord::Target& entry : a.targets) {
        x.targets.push_back(entry.value);
    }
    for (const WinnerApplyRestoreRecord::Target& entry : b.targets) {
        y.targets.push_back(entry.value);
    }
    // The inserted flag has no place in a live preview record, so it is compared here. A match
    // also proves that both records have equally many targets, which the indexing of b below
    // needs.
    if (a.stageInserted != b.stageInserted || !sameLivePreviewRecord(x, y)) {
        return false;
    }
    for (std::size_t i = 0; i < a.targets.size(); ++i) {
        const auto& e = a.targets[i].envelope;
        const auto& f = b.targets[i].envelope;
        // Both sides must agree on having an envelope before either is dereferenced. An envelope
        // without points is not the same as no envelope.
        if (e.has_value() != f.has_value() ||
            (e && (e->guid != f->guid || e->points != f->points))) {
            return false;
        }
    }
    return true;
}

std::string serializeWinnerApplyRecord(const WinnerApplyRestoreRecord& record,
                                       std::string_view key) {
    std::string out(key);
    out += '\n';
    // An inserted stage wins over a gain. A record holding both would lose the gain in its text,
    // and saveWinnerApplyRecord refuses it because the parsed copy differs.
    if (record.stageInserted) {
        out += "I\n";
    } else if (record.stageGain) {
        appendLivePreviewStageLine(out, *record.stageGain);
    }
    for (const WinnerApplyRestoreRecord::Target& entry : record.targets) {
        appendLivePreviewTargetLine(out, entry.value);
        if (entry.envelope) {
            // The count goes ahead of the points so that the reader can notice missing ones. An
            // envelope without points still gets its line, with count 0.
            out += "E\t" + entry.envelope->guid + '\t';
            appendInteger(out, static_cast<std::int64_t>(entry.envelope->points.size()));
            out += '\n';
            for (const EnvelopePointSnapshot& point : entry.envelope->points) {
                appendPoint(out, point);
            }
        }
    }
    return out;
}

std::optional<WinnerApplyRestoreRecord> deserializeWinnerApplyRecord(std::string_view text,
                                                                     std::string_view key) {
    // The newline right after the key rules out a longer key that merely begins the same way, as
    // well as a text that is only the key.
    if (!text.starts_with(key) || text.substr(key.size(), 1) != "\n") {
        return std::nullopt;
    }
    const std::optional<std::vector<Fields>> lines = linesOf(text.substr(key.size() + 1));
    if (!lines) {
        return std::nullopt;
    }
    WinnerApplyRestoreRecord record;
    std::size_t at = 0;
    // An "I" line with further fields is not taken here. It reaches the target loop, where a tag
    // other than "T" refuses the record.
    if (at < lines->size() && (*lines)[at].size() == 1 && (*lines)[at][0] == "I") {
        record.stageInserted = true;
        ++at;
    } else if (at < lines->size() && (*lines)[at][0] == "G") {
        record.stageGain = livePreviewStageOfFields((*lines)[at++]);
        if (!record.stageGain) {
            return std::nullopt;
        }
    }
    while (at < lines->size()) {
        // Each round must start on a "T" line. A second stage line, or an "E" or "P" line without
        // its owner, refuses the whole record.
        std::optional<LivePreviewRestoreRecord::Target> value =
            (*lines)[at][0] == "T" ? livePreviewTargetOfFields((*lines)[at]) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        WinnerApplyRestoreRecord::Target& entry = record.targets.emplace_back();
        entry.value = std::move(*value);
        // Moves past the "T" line, then lets an "E" line there belong to that target. envelopeOf
        // leaves `at` behind the last point, where the next round begins.
        if (++at < lines->size() && (*lines)[at][0] == "E") {
            entry.envelope = envelopeOf(*lines, at);
            if (!entry.envelope) {
                return std::nullopt;
            }
        }
    }
    if (record.empty()) {
        return std::nullopt;
    }
    return record;
}

WinnerApplyRecordRead loadWinnerApplyRecord(const NativeOperation& operation, const char* key) {
    return loadExtStateRecord<WinnerApplyRestoreRecord>(
        operation, key,
        [key](std::string_view text) { return deserializeWinnerApplyRecord(text, key); });
}

bool saveWinnerApplyRecord(const NativeOperation& operation, const WinnerApplyRestoreRecord& record,
                           const char* key) {
    // An empty record is cleared by storing an empty text. Serialized, it would be refused, as the
    // parser accepts no empty record. The result is then that of the store alone, with nothing
    // read back.
    if (record.empty()) {
        return storeExtStateRecord(operation, key, "");
    }
    const std::string text = serializeWinnerApplyRecord(record, key);
    const std::optional<WinnerApplyRestoreRecord> back = deserializeWinnerApplyRecord(text, key);
    // The trial parse and comparison run before the store, so a record that would not survive as
    // text leaves the stored one untouched.
    if (!back || !sameWinnerApplyRecord(*back, record) ||
        !storeExtStateRecord(operation, key, text.c_str())) {
        return false;
    }
    // False from here means the text was handed over, but the project does not give back the same
    // record.
    const WinnerApplyRecordRead stored = loadWinnerApplyRecord(operation, key);
    return stored.record && sameWinnerApplyRecord(*stored.record, record);
}

} // namespace tonvik
