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

void endUndoInOpenProject(const reaper_plugin_info_t& api, ReaProject* project,
                          const std::string& description, int flags) {
    const auto end = reaperapi::fetch<reaperapi::Undo_EndBlock2>(api);
    if (end != nullptr && projectIsOpen(api, project)) {
        end(project, description.c_str(), flags);
    }
}

} // namespace tonvik
