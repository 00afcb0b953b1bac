/*
 * Splits record lines into fields, and reads or writes a record's text for one operation. Both
 * directions need a project and a guard that still holds, and ask the guard again after the
 * access.
 */
#include "reaper/projectstate/ReaperExtStateRecord.h"

#include "model/NumberText.h"
#include "reaper/NativeOperation.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "reaper/projectstate/ReaperStoredStateCache.h"

namespace tonvik {

namespace {

constexpr std::size_t kFirstBuffer = 4096;

bool storageReady(const NativeOperation& operation) {
    return operation.project() != nullptr && operation.current();
}

} // namespace

std::vector<std::string_view> recordFieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    // Empty fields are kept, so positions hold: "a", two tabs and "b" give three fields, and an
    // empty line gives one. The fields are views into the line.
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

std::optional<bool> recordFlagOf(std::string_view field) {
    const std::optional<std::int32_t> value = parseInteger<std::int32_t>(field);
    if (!value || (*value != 0 && *value != 1)) {
        return std::nullopt;
    }
    return *value == 1;
}

ExtStateRecordText readExtStateRecord(const NativeOperation& operation, const char* key) {
    ExtStateRecordText result;
    if (reaperapi::fetch<reaperapi::GetProjExtState>(operation.api()) == nullptr ||
        !storageReady(operation)) {
        result.status = ExtStateRecordText::Status::unavailable;
        return result;
    }
    ProjectExtStateRead read = readKeptProjectExtState(operation, key, kFirstBuffer);
    // A lost guard counts as unavailable, not absent, so a failed read is not taken for a missing
    // record. A present but empty text stays absent.
    if (!operation.current() || read.status == ProjectExtStateRead::Status::unreadable) {
        result.status = ExtStateRecordText::Status::unavailable;
    } else if (read.status == ProjectExtStateRead::Status::present && !read.text.empty()) {
        result.status = ExtStateRecordText::Status::present;
        result.text = std::move(read.text);
    }
    return result;
}

bool storeExtStateRecord(const NativeOperation& operation, const char* key, const char* text) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(operation.api());
    // Counted before the write is tried, so a failed one counts too.
    ++storedProjectStateWrites();
    // False after a lost guard does not prove that nothing was stored.
    return set != nullptr && storageReady(operation) &&
           set(operation.project(), kExtensionSection, key, text) >= 0 && operation.current();
}

} // namespace tonvik
