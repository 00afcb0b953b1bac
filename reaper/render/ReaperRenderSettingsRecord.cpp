/*
 * Turns a render-settings snapshot into text, keeps that text in the project's extension state and
 * turns it back into a snapshot. A save runs the whole path: it serializes, parses its own text,
 * compares, stores, loads and compares again. Both loaders end in recordOf, which maps the outcome
 * of the read to a status and gives a parsed record its project, since the text does not hold one.
 * Saving and clearing share storeText, the one place that writes the key.
 */
#include "reaper/render/ReaperRenderSettingsRecord.h"

#include "model/AdjustTargetText.h"
#include "model/NumberText.h"
#include "model/TextLineReader.h"
#include "reaper/NativeOperation.h"
#include "reaper/projectstate/ReaperExtStateRecord.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "reaper/projectstate/ReaperStoredStateCache.h"

#include <cmath>

namespace tonvik {

namespace {

constexpr std::string_view kHeader = "render_settings_restore_v1";

// A number that parses but is infinite or NaN counts as unreadable, for the device rate as for the
// settings.
std::optional<double> finiteNumber(std::string_view field) {
    const std::optional<double> value = parseDouble(field);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// One setting line into the snapshot; false when it breaks the format.
bool readLine(std::string_view line, RenderSettingsSnapshot& snapshot, bool& deviceRead) {
    const std::vector<std::string_view> fields = recordFieldsOf(line);
    // The third field may be empty as far as this check goes, since a text setting can have an
    // empty value; the number branches refuse what does not parse.
    if (fields.size() != 3 || fields[1].empty()) {
        return false;
    }
    // A second "D" line fails this test, matches no later branch and ends at the final false, so a
    // recorded rate cannot be overwritten.
    if (fields[0] == "D" && !deviceRead) {
        const std::optional<bool> recorded = recordFlagOf(fields[1]);
        const std::optional<double> rate = finiteNumber(fields[2]);
        deviceRead = true;
        // The defaults only fill the snapshot: on false the caller drops it whole, so a 0.0 put in
        // for a broken number is never restored.
        snapshot.deviceSampleRateRecorded = recorded.value_or(false);
        snapshot.deviceSampleRate = rate.value_or(0.0);
        return recorded && rate;
    }
    if (fields[0] == "N") {
        const std::optional<double> value = finiteNumber(fields[2]);
        snapshot.numbers.emplace_back(std::string(fields[1]), value.value_or(0.0));
        return value.has_value();
    }
    if (fields[0] == "T") {
        snapshot.texts.emplace_back(std::string(fields[1]), unescapeField(fields[2]));
        return true;
    }
    return false;
}

// The project is tested for being open before its pointer goes to the write. The counter rises
// ahead of these tests, so it also counts a call that stores nothing.
bool storeText(const reaper_plugin_info_t& api, ReaProject* project, const char* text) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(api);
    ++storedProjectStateWrites();
    return set != nullptr && project != nullptr && projectIsOpen(api, project) &&
           set(project, kExtensionSection, kRenderSettingsRecordKey, text) >= 0;
}

} // namespace

std::string serializeRenderSettingsRecord(const RenderSettingsSnapshot& snapshot) {
    std::string out(kHeader);
    // The line feed that ends the header is written here. The "D" line is written even when no
    // rate was recorded, because the reader refuses a text without one.
    out += "\nD\t";
    out += snapshot.deviceSampleRateRecorded ? '1' : '0';
    out += '\t';
    appendDouble(out, snapshot.deviceSampleRate);
    out += '\n';
    for (const auto& [name, value] : snapshot.numbers) {
        // Names go out unescaped, unlike text values. A name holding a TAB would give its line a
        // fourth field, and the trial parse in saveRenderSettingsRecord then refuses the record.
        out += "N\t" + name + '\t';
        appendDouble(out, value);
        out += '\n';
    }
    for (const auto& [name, value] : snapshot.texts) {
        out += "T\t" + name + '\t' + escapeField(value) + '\n';
    }
    return out;
}

// The check of the last line feed matters most for numbers: a line ending in 48000 that was cut
// after 480 still parses, and 480 would be restored as the user's value.
std::optional<RenderSettingsSnapshot> deserializeRenderSettingsRecord(std::string_view text) {
    TextLineReader lines(text);
    if (lines.next() != kHeader) {
        return std::nullopt;
    }
    RenderSettingsSnapshot snapshot;
    // Once true, this also shows that the text is not empty, which the call of text.back() below
    // relies on.
    bool deviceRead = false;
    while (const std::optional<std::string_view> line = lines.next()) {
        if (!readLine(*line, snapshot, deviceRead)) {
            return std::nullopt;
        }
    }
    // Every line ends in a line feed: a text without its last one was cut.
    if (!deviceRead || text.back() != '\n') {
        return std::nullopt;
    }
    return snapshot;
}

// The project is left out because a parsed record has none. Numbers are compared exactly and
// entries by position, so a save succeeds only if the number text brings back the same double and
// the order is kept.
bool sameRenderSettings(const RenderSettingsSnapshot& a, const RenderSettingsSnapshot& b) {
    return a.deviceSampleRateRecorded == b.deviceSampleRateRecorded &&
           a.deviceSampleRate == b.deviceSampleRate && a.numbers == b.numbers && a.texts == b.texts;
}

namespace {

// The record is a few hundred bytes, and it is looked for at every refresh of the panel: a
// small first buffer, doubled by the read for a longer text.
constexpr std::size_t kRecordFirstBuffer = 4096;

RenderSettingsRecordRead recordOf(ProjectExtStateRead read, ReaProject* project) {
    using Status = RenderSettingsRecordRead::Status;
    if (read.status == ProjectExtStateRead::Status::unreadable) {
        return {Status::unavailable, std::nullopt, {}};
    }
    if (read.status == ProjectExtStateRead::Status::absent) {
        return {};
    }
    // The parsed snapshot holds its own strings, so the raw text can still be moved into the
    // result when the parse fails; callers need it to keep a damaged record.
    std::optional<RenderSettingsSnapshot> record = deserializeRenderSettingsRecord(read.text);
    if (!record) {
        return {Status::damaged, std::nullopt, std::move(read.text)};
    }
    record->project = project;
    return {Status::present, std::move(record), {}};
}

} // namespace

RenderSettingsRecordRead loadRenderSettingsRecord(const reaper_plugin_info_t& api,
                                                  ReaProject* project) {
    if (project == nullptr || !projectIsOpen(api, project)) {
        return {RenderSettingsRecordRead::Status::unavailable, std::nullopt, {}};
    }
    return recordOf(readProjectExtState(api, project, kRenderSettingsRecordKey, kRecordFirstBuffer),
                    project);
}

RenderSettingsRecordRead loadRenderSettingsRecord(const NativeOperation& operation) {
    if (operation.project() == nullptr || !operation.current()) {
        return {RenderSettingsRecordRead::Status::unavailable, std::nullopt, {}};
    }
    return recordOf(
        readKeptProjectExtState(operation, kRenderSettingsRecordKey, kRecordFirstBuffer),
        operation.project());
}

bool saveRenderSettingsRecord(const reaper_plugin_info_t& api,
                              const RenderSettingsSnapshot& snapshot) {
    const std::string text = serializeRenderSettingsRecord(snapshot);
    const std::optional<RenderSettingsSnapshot> back = deserializeRenderSettingsRecord(text);
    // A snapshot with a NaN or infinite number already stops here, since its own text does not
    // parse, and the project is left untouched.
    if (!back || !sameRenderSettings(*back, snapshot) ||
        !storeText(api, snapshot.project, text.c_str())) {
        return false;
    }
    // This reads what the project really holds. When this last comparison fails the text has
    // already been written, so false does not mean that the project has no record.
    const RenderSettingsRecordRead stored = loadRenderSettingsRecord(api, snapshot.project);
    return stored.record && sameRenderSettings(*stored.record, snapshot);
}

// True means that REAPER accepted the write; unlike a save, nothing is read back.
bool clearRenderSettingsRecord(const reaper_plugin_info_t& api, ReaProject* project) {
    return storeText(api, project, "");
}

} // namespace tonvik
