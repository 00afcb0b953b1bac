/*
 * Stores the audition restore marker as text in the project's extension state and reads it back.
 * The text is a header line, a line of tab-separated fields, the routing record and a closing line
 * with the number of track blocks; under the first version's header the closing line is not looked
 * for and fewer fields are accepted. Structural damage refuses the whole marker, while a position
 * that is not finite costs only its own group. Saving parses its own text first and writes only
 * when the result equals the marker.
 */
#include "reaper/audition/ReaperAuditionRestoreMarker.h"

#include "model/NumberText.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperValueText.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "reaper/projectstate/ReaperStoredStateCache.h"
#include "reaper/routing/ReaperRoutingText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonvik {

namespace {

// Small markers cost one read of this size; larger ones are read again whole.
constexpr std::size_t kMarkerFirstBuffer = 32768;

// Indexes 0 to 13 in readFields; it has to change together with the writer's list of fields.
constexpr std::size_t kFullFieldCount = 14;

// The tab ends the field rather than separating two, so an empty field still leaves a trace and
// keeps the later indexes in place.
void appendField(std::string& out, std::string_view field) {
    out += field;
    out += '\t';
}

void appendNumberField(std::string& out, double value) {
    appendDouble(out, value);
    out += '\t';
}

void appendIntegerField(std::string& out, std::int64_t value) {
    appendInteger(out, value);
    out += '\t';
}

// TAB-terminated reads: empty fields between TABs count, a TAB ending the line adds none, an
// empty line has none.
std::vector<std::string_view> markerFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t tab = line.find('\t');
        // Without a tab the rest of the line is the field. "a", TAB, TAB, "b" gives "a", an empty
        // field and "b", while "a" with a closing TAB gives just "a". The views point into the
        // caller's text, which must outlive them.
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    return fields;
}

// One number as a text stream reads it: white space around it, an optional sign.
std::string_view numberText(std::string_view field) {
    while (!field.empty() && isSpace(field.front())) {
        field.remove_prefix(1);
    }
    while (!field.empty() && isSpace(field.back())) {
        field.remove_suffix(1);
    }
    // "+5" becomes "5", but "+-5" keeps its plus: stripped, it would turn into "-5" and pass as a
    // number. A lone "+" stays as well.
    if (field.size() > 1 && field.front() == '+' && field[1] != '-' && field[1] != '+') {
        field.remove_prefix(1);
    }
    return field;
}

// Reads numbers by index and remembers any failure, so that readFields can run straight through
// and its caller checks once at the end. A field that does not parse yields 0 in the meantime. The
// vector is held by reference and must outlive the reader, and the index must lie below its size.
struct FieldReader {
    const std::vector<std::string_view>& fields;
    bool failed = false;

    std::int32_t integer(std::size_t index) {
        const std::optional<std::int32_t> value =
            parseInteger<std::int32_t>(numberText(fields[index]));
        failed = failed || !value;
        return value.value_or(0);
    }
    // Any number but 0 counts as set, though the writer puts out only 0 and 1.
    bool flag(std::size_t index) { return integer(index) != 0; }
    double number(std::size_t index) {
        const std::optional<double> value = parseDouble(numberText(fields[index]));
        failed = failed || !value;
        return value.value_or(0.0);
    }
};

// The accepted counts 2, 5, 8, 9 and 14 each end at the edge of a group, and a group that is not
// there leaves the marker's defaults. Nine fields, for example, bring the tracks, repeat, cursor,
// window and source name but no ranges. The first two are read unconditionally, so the caller must
// have checked the count.
void readFields(const std::vector<std::string_view>& fields, AuditionRoutingRestoreMarker& marker,
                FieldReader& read) {
    marker.auditionTrackA = fields[0];
    marker.auditionTrackB = fields[1];
    if (fields.size() >= 5) {
        marker.repeatState = read.integer(2);
        marker.cursorCaptured = read.flag(3);
        marker.editCursor = read.number(4);
    }
    if (fields.size() >= 8) {
        marker.listenWindowPresent = read.flag(5);
        marker.listenWindowStart = read.number(6);
        marker.listenWindowEnd = read.number(7);
    }
    if (fields.size() >= 9) {
        marker.listenWindowSourceName = fields[8];
    }
    if (fields.size() >= kFullFieldCount) {
        marker.rangesCaptured = read.flag(9);
        marker.timeSelectionStart = read.number(10);
        marker.timeSelectionEnd = read.number(11);
        marker.loopRangeStart = read.number(12);
        marker.loopRangeEnd = read.number(13);
    }
}

// A position that is not a number must never reach the edit cursor or the loop: what it
// belongs to counts as not recorded.
void dropNonFinitePositions(AuditionRoutingRestoreMarker& marker) {
    const auto finite = [](std::initializer_list<double> values) {
        for (const double value : values) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
        return true;
    };
    // Each group loses its flag and its numbers together. A bad loop end thus also takes the time
    // selection with it, while cursor and window remain usable.
    if (!finite({marker.editCursor})) {
        marker.cursorCaptured = false;
        marker.editCursor = 0.0;
    }
    if (!finite({marker.listenWindowStart, marker.listenWindowEnd})) {
        marker.listenWindowPresent = false;
        marker.listenWindowStart = 0.0;
        marker.listenWindowEnd = 0.0;
        marker.listenWindowSourceName.clear();
    }
    if (!finite({marker.timeSelectionStart, marker.timeSelectionEnd, marker.loopRangeStart,
                 marker.loopRangeEnd})) {
        marker.rangesCaptured = false;
        marker.timeSelectionStart = 0.0;
        marker.timeSelectionEnd = 0.0;
        marker.loopRangeStart = 0.0;
        marker.loopRangeEnd = 0.0;
    }
}

// The second version's routing record: what stands before its closing line, which must be the
// text's last line, ended by its line feed, and say how many track blocks the record holds.
struct ClosedRoutingText {
    std::string_view routing;
    std::size_t blocks = 0;
};

std::optional<ClosedRoutingText> closedRoutingText(std::string_view text) {
    // The final line feed shows that the count was written to its end: "12" cut down to "1" would
    // still parse as a number.
    if (text.empty() || text.back() != '\n') {
        return std::nullopt;
    }
    text.remove_suffix(1);
    // With the last line feed removed, this finds the one before the closing line. If there is
    // none, no routing text stands ahead of it and the record is refused.
    const std::size_t lineStart = text.rfind('\n');
    if (lineStart == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view closing = text.substr(lineStart + 1);
    // The size test has to precede the index, which would otherwise reach past the end when the
    // line is the bare closing word. Asking for the tab also refuses a longer word that merely
    // starts the same way.
    if (!closing.starts_with(kAuditionRestoreMarkerClosing) ||
        closing.size() <= kAuditionRestoreMarkerClosing.size() ||
        closing[kAuditionRestoreMarkerClosing.size()] != '\t') {
        return std::nullopt;
    }
    closing.remove_prefix(kAuditionRestoreMarkerClosing.size() + 1);
    const std::optional<std::size_t> blocks = parseInteger<std::size_t>(closing);
    if (!blocks) {
        return std::nullopt;
    }
    // The cut keeps the line feed that ends the routing record and leaves out only the closing
    // line.
    return ClosedRoutingText{text.substr(0, lineStart + 1), *blocks};
}

bool storageReady(const NativeOperation& operation) {
    // REAPER takes a null project to mean the active one, so null is refused rather than passed
    // on.
    return operation.project() != nullptr && operation.current();
}

} // namespace

std::string serializeAuditionRoutingRestoreMarker(const AuditionRoutingRestoreMarker& marker) {
    std::string out(kAuditionRestoreMarkerHeader);
    out += '\n';
    // The order here is the index order of readFields: the tracks are 0 and 1, repeat 2, the
    // source name 8, the loop end 13. A field moved in one place must move in the other.
    appendField(out, marker.auditionTrackA);
    appendField(out, marker.auditionTrackB);
    appendIntegerField(out, marker.repeatState);
    appendIntegerField(out, marker.cursorCaptured ? 1 : 0);
    appendNumberField(out, marker.editCursor);
    appendIntegerField(out, marker.listenWindowPresent ? 1 : 0);
    appendNumberField(out, marker.listenWindowStart);
    appendNumberField(out, marker.listenWindowEnd);
    appendField(out, marker.listenWindowSourceName);
    appendIntegerField(out, marker.rangesCaptured ? 1 : 0);
    appendNumberField(out, marker.timeSelectionStart);
    appendNumberField(out, marker.timeSelectionEnd);
    appendNumberField(out, marker.loopRangeStart);
    // The last field goes without a tab, since the line's end closes it; markerFields counts 14
    // fields either way.
    appendDouble(out, marker.loopRangeEnd);
    out += '\n';
    out += serializeRoutingProjectState(marker.routing);
    out += kAuditionRestoreMarkerClosing;
    out += '\t';
    // The reader compares this with the blocks it parsed. A record that lost whole blocks from its
    // middle could still parse, but would no longer match the count.
    appendInteger(out, static_cast<std::int64_t>(marker.routing.size()));
    out += '\n';
    return out;
}

RoutingSnapshot routingSnapshotOf(const AuditionRoutingRestoreMarker& marker) {
    return {marker.routing, marker.auditionTrackA, marker.auditionTrackB};
}

std::optional<AuditionRoutingRestoreMarker>
deserializeAuditionRoutingRestoreMarker(std::string_view text) {
    const std::size_t headerEnd = text.find('\n');
    const std::string_view header =
        headerEnd == std::string_view::npos ? text : text.substr(0, headerEnd);
    const bool closed = header == kAuditionRestoreMarkerHeader;
    if (headerEnd == std::string_view::npos ||
        (!closed && header != kAuditionRestoreMarkerV1Header)) {
        return std::nullopt;
    }
    text.remove_prefix(headerEnd + 1);
    const std::size_t fieldsEnd = text.find('\n');
    const std::vector<std::string_view> fields = markerFields(text.substr(0, fieldsEnd));
    const std::size_t count = fields.size();
    if (count != 2 && count != 5 && count != 8 && count != 9 && count != kFullFieldCount) {
        return std::nullopt;
    }
    // Without a second line feed the whole rest was taken as fields and the routing is empty,
    // which then fails for want of a master track.
    std::string_view routingText =
        fieldsEnd == std::string_view::npos ? std::string_view() : text.substr(fieldsEnd + 1);
    std::optional<ClosedRoutingText> closing;
    if (closed) {
        closing = closedRoutingText(routingText);
        // The shorter field counts are accepted only under the first version's header; a record
        // with a closing line must have all 14.
        if (count != kFullFieldCount || !closing) {
            return std::nullopt;
        }
        routingText = closing->routing;
    }
    std::optional<RoutingProjectState> routing = deserializeRoutingProjectState(routingText);
    // A hand-off is made only from a master with outputs: a routing without it is a record
    // cut short, never an empty routing to restore.
    if (!routing || std::none_of(routing->begin(), routing->end(),
                                 [](const RouteTrackState& track) { return track.master; })) {
        return std::nullopt;
    }
    if (closing && closing->blocks != routing->size()) {
        return std::nullopt; // a block left out
    }
    AuditionRoutingRestoreMarker marker;
    FieldReader read{fields};
    readFields(fields, marker, read);
    // One field that is not a number refuses the marker as a whole, unlike a number that is merely
    // not finite, which is handled below.
    if (read.failed) {
        return std::nullopt;
    }
    marker.routing = std::move(*routing);
    dropNonFinitePositions(marker);
    return marker;
}

AuditionRoutingRestoreMarkerRead
readAuditionRoutingRestoreMarker(const NativeOperation& operation) {
    using Status = AuditionRoutingRestoreMarkerRead::Status;
    const reaper_plugin_info_t& api = operation.api();
    if (reaperapi::fetch<reaperapi::GetProjExtState>(api) == nullptr || !storageReady(operation)) {
        return {Status::unavailable, std::nullopt, {}};
    }
    // Read whole: a marker cut short would read as none, and the hand-off it records, with
    // the only copy of the user's outputs, would never be offered for restore.
    ProjectExtStateRead read =
        readKeptProjectExtState(operation, kAuditionRestoreMarkerKey, kMarkerFirstBuffer);
    // Neither case says whether a marker exists, so the answer is kept apart from absent.
    if (!operation.current() || read.status == ProjectExtStateRead::Status::unreadable) {
        return {Status::unavailable, std::nullopt, {}};
    }
    if (read.status == ProjectExtStateRead::Status::absent) {
        return {};
    }
    std::optional<AuditionRoutingRestoreMarker> marker =
        deserializeAuditionRoutingRestoreMarker(read.text);
    if (!marker) {
        // The raw text goes back to the caller, as it may still hold the recorded outputs although
        // it does not parse.
        return {Status::damaged, std::nullopt, std::move(read.text)};
    }
    return {Status::present, std::move(marker), {}};
}

std::optional<AuditionRoutingRestoreMarker>
loadAuditionRoutingRestoreMarker(const NativeOperation& operation) {
    // Null covers absent, damaged and unavailable alike; a caller that must tell them apart needs
    // the full read.
    return readAuditionRoutingRestoreMarker(operation).marker;
}

bool saveAuditionRoutingRestoreMarker(const NativeOperation& operation,
                                      const AuditionRoutingRestoreMarker& marker) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(operation.api());
    // Counts the attempt, so it rises even when the write is refused just below.
    ++storedProjectStateWrites();
    if (set == nullptr || !storageReady(operation)) {
        return false;
    }
    const std::string text = serializeAuditionRoutingRestoreMarker(marker);
    // Catches values the format cannot carry. A tab inside a track field, for instance, makes 15
    // fields, which the reader refuses, and nothing is written over the marker already stored.
    if (deserializeAuditionRoutingRestoreMarker(text) != marker) {
        return false;
    }
    return set(operation.project(), kExtensionSection, kAuditionRestoreMarkerKey, text.c_str()) >=
           0;
}

bool clearAuditionRoutingRestoreMarker(const NativeOperation& operation) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(operation.api());
    ++storedProjectStateWrites();
    if (set == nullptr || !storageReady(operation)) {
        return false;
    }
    // As with saving, a negative answer from REAPER counts as failure.
    return set(operation.project(), kExtensionSection, kAuditionRestoreMarkerKey, "") >= 0;
}

} // namespace tonvik
