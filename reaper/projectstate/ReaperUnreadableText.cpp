/*
 * Stores a refused text under a numbered key of its own project and hands back that key once the
 * text has been read back unchanged. It walks the numbers from 1 and reads each slot directly, not
 * through the cache. With slot 1 holding another text and slot 2 absent, the answer ends in
 * _unreadable_2.
 */
#include "reaper/projectstate/ReaperUnreadableText.h"

#include "reaper/NativeOperation.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "reaper/projectstate/ReaperStoredStateCache.h"

namespace tonvik {

namespace {

// Far more kept texts than a project ever gathers; past it nothing more is kept (and so
// nothing more is written over).
constexpr int kMostKeptTexts = 1000;

} // namespace

std::optional<std::string> keepUnreadableText(const NativeOperation& operation, const char* key,
                                              const std::string& text) {
    const reaper_plugin_info_t& api = operation.api();
    ReaProject* project = operation.project();
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(api);
    // Counted before the write and even when none follows: a needless count only costs the cache a
    // fresh read.
    ++storedProjectStateWrites();
    if (set == nullptr || project == nullptr || text.empty() || !operation.current()) {
        return std::nullopt;
    }
    for (int number = 1; number <= kMostKeptTexts; ++number) {
        const std::string kept = std::string(key) + "_unreadable_" + std::to_string(number);
        const ProjectExtStateRead read = readProjectExtState(api, project, kept.c_str());
        if (!operation.current()) {
            return std::nullopt;
        }
        if (read.status == ProjectExtStateRead::Status::present && read.text == text) {
            return kept;
        }
        if (read.status != ProjectExtStateRead::Status::absent) {
            continue; // taken, or not surely free
        }
        if (set(project, kExtensionSection, kept.c_str(), text.c_str()) < 0 ||
            !operation.current()) {
            return std::nullopt;
        }
        // REAPER's answer to the write is not enough: a text that comes back different or cut
        // counts as not kept.
        const ProjectExtStateRead back = readProjectExtState(api, project, kept.c_str());
        if (!operation.current() || back.status != ProjectExtStateRead::Status::present ||
            back.text != text) {
            return std::nullopt;
        }
        return kept;
    }
    return std::nullopt;
}

} // namespace tonvik
