#include "reaper/ReaperUndo.h"

#include "reaper/NativeOperation.h"

namespace tonvik {

bool beginUndo(const NativeOperation& operation) {
    const auto begin = reaperapi::fetch<reaperapi::Undo_BeginBlock2>(operation.api());
    if (begin == nullptr || operation.project() == nullptr || !operation.current()) {
        return false;
    }
    begin(operation.project());
    return true;
}

bool projectIsOpen(const reaper_plugin_info_t& api, ReaProject* project) {
    const auto enumProjects = reaperapi::fetch<reaperapi::EnumProjects>(api);
    if (enumProjects == nullptr || project == nullptr) {
        return false;
    }
    for (int index = 0;; ++index) {
        ReaProject* open = enumProjects(index, nullptr, 0);
        if (open == nullptr) {
            return false;
        }
        if (open == project) {
            return true;
        }
    }
}

void endUndoInOpenProject(const reaper_plugin_info_t& api, ReaProject* project,
                          const std::string& description, int flags) {
    const auto end = reaperapi::fetch<reaperapi::Undo_EndBlock2>(api);
    if (end != nullptr && projectIsOpen(api, project)) {
        end(project, description.c_str(), flags);
    }
}

} // namespace tonvik
