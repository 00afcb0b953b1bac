#include "reaper/projectstate/ReaperProjectUndoState.h"

#include "model/AdjustTargetText.h"
#include "reaper/NativeOperation.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "reaper/projectstate/ReaperStoredStateCache.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tonvik {

namespace {

constexpr const char* kChunkHeader = "<TONVIK_ADJUST_TARGETS_UNDO";
constexpr const char* kChunkEnd = ">";
constexpr std::size_t kLineBuffer = std::size_t{1} << 20;

std::unordered_map<ReaProject*, std::string> g_pendingUndoStates;

// The project REAPER is loading or saving, else the active one.
ReaProject* loadSaveProject(const reaper_plugin_info_t& api) {
    const auto inLoadSave = reaperapi::fetch<reaperapi::GetCurrentProjectInLoadSave>(api);
    ReaProject* project = inLoadSave == nullptr ? nullptr : inLoadSave();
    return project != nullptr ? project : activeProject(api);
}

} // namespace

void saveAdjustTargetsUndoState(const reaper_plugin_info_t& api, ProjectStateContext* context,
                                bool isUndo) {
    if (!isUndo || context == nullptr ||
        reaperapi::fetch<reaperapi::GetProjExtState>(api) == nullptr) {
        return;
    }
    const ProjectExtStateRead read =
        readProjectExtState(api, loadSaveProject(api), kAdjustTargetsKey);
    std::string text;
    if (read.status == ProjectExtStateRead::Status::present) {
        // A stored text that does not parse is never copied into an undo state.
        if (!deserializeAdjustTargetsChecked(read.text)) {
            return;
        }
        text = read.text;
    } else if (read.status == ProjectExtStateRead::Status::absent) {
        // An undo back to this state clears the targets.
        text = serializeAdjustTargets({});
    } else {
        return;
    }
    context->AddLine("%s", kChunkHeader);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        // Lines carry user text: they are data, never the format.
        context->AddLine("%s", line.c_str());
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    context->AddLine("%s", kChunkEnd);
}

bool processAdjustTargetsUndoStateLine(const reaper_plugin_info_t& api, const char* line,
                                       ProjectStateContext* context, bool isUndo) {
    if (line == nullptr || context == nullptr || !isUndo || std::strcmp(line, kChunkHeader) != 0) {
        return false;
    }
    std::vector<char> buffer(kLineBuffer, '\0');
    std::string text;
    // A line that fills the whole buffer may have been cut; such a chunk is not restored.
    bool cut = false;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        if (context->GetLine(buffer.data(), static_cast<int>(buffer.size())) < 0) {
            return true;
        }
        buffer.back() = '\0';
        if (std::strcmp(buffer.data(), kChunkEnd) == 0) {
            break;
        }
        cut = cut || buffer[buffer.size() - 2] != '\0';
        text += buffer.data();
        text += '\n';
    }
    if (!cut && deserializeAdjustTargetsChecked(text)) {
        g_pendingUndoStates[loadSaveProject(api)] = std::move(text);
    }
    return true;
}

void beginAdjustTargetsProjectLoad(const reaper_plugin_info_t& api, bool isUndo) {
    if (!isUndo) {
        g_pendingUndoStates.erase(loadSaveProject(api));
    }
}

bool hasPendingAdjustTargetsUndoState() {
    return !g_pendingUndoStates.empty();
}

bool applyPendingAdjustTargetsUndoState(const reaper_plugin_info_t& api) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(api);
    ++storedProjectStateWrites();
    if (set == nullptr || reaperapi::fetch<reaperapi::EnumProjects>(api) == nullptr ||
        g_pendingUndoStates.empty()) {
        return false;
    }
    bool written = false;
    for (auto entry = g_pendingUndoStates.begin(); entry != g_pendingUndoStates.end();) {
        // A closed project's pointer is dead: its text goes, unwritten.
        if (!projectIsOpen(api, entry->first)) {
            entry = g_pendingUndoStates.erase(entry);
            continue;
        }
        // A stored text the reader refuses is never written over here: the next load keeps it
        // under a key of its own first.
        const ProjectExtStateRead stored =
            readProjectExtState(api, entry->first, kAdjustTargetsKey);
        if (stored.status == ProjectExtStateRead::Status::unreadable ||
            (stored.status == ProjectExtStateRead::Status::present &&
             !deserializeAdjustTargetsChecked(stored.text))) {
            entry = g_pendingUndoStates.erase(entry);
            continue;
        }
        if (set(entry->first, kExtensionSection, kAdjustTargetsKey, entry->second.c_str()) < 0) {
            ++entry;
            continue;
        }
        written = true;
        entry = g_pendingUndoStates.erase(entry);
    }
    return written;
}

} // namespace tonvik
