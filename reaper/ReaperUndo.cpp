/*
 * Opens and closes undo blocks so that an end reaches REAPER only for a project found open. An end
 * whose project gave no answer is queued with the adapter, and both beginUndo and
 * endUndoInOpenProject work through that queue before their own block, so older ends go ahead of
 * newer ones.
 */
#include "reaper/ReaperUndo.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"

#include <optional>

namespace tonvik {

void WaitingUndoEnds::wait(ReaProject* project, std::string description, int flags) {
    ends_.push_back({project, std::move(description), flags});
}

void WaitingUndoEnds::close(const reaper_plugin_info_t& api) {
    if (ends_.empty()) {
        return;
    }
    const auto end = reaperapi::fetch<reaperapi::Undo_EndBlock2>(api);
    std::vector<End> waiting;
    for (End& each : ends_) {
        // The answer has three outcomes: none keeps the entry for a later try, closed drops it,
        // open lets the end be made. Entries kept stay in their queued order.
        const std::optional<bool> open = projectOpenAnswer(api, each.project);
        if (!open) {
            waiting.push_back(std::move(each));
        } else if (*open && end != nullptr) {
            end(each.project, each.description.c_str(), each.flags);
        }
    }
    ends_ = std::move(waiting);
}

bool beginUndo(const NativeOperation& operation) {
    const auto begin = reaperapi::fetch<reaperapi::Undo_BeginBlock2>(operation.api());
    if (operation.reaper() != nullptr) {
        operation.reaper()->waitingUndoEnds().close(operation.api());
    }
    // The check stands after the waiting ends because closing them calls into REAPER, and the
    // active project may have moved by then.
    if (begin == nullptr || operation.project() == nullptr || !operation.current()) {
        return false;
    }
    begin(operation.project());
    return true;
}

void endUndoInOpenProject(ReaperHostAdapter& adapter, ReaProject* project,
                          const std::string& description, int flags) {
    const reaper_plugin_info_t& api = adapter.api();
    const auto end = reaperapi::fetch<reaperapi::Undo_EndBlock2>(api);
    if (end == nullptr) {
        return;
    }
    adapter.waitingUndoEnds().close(api);
    const std::optional<bool> open = projectOpenAnswer(api, project);
    if (!open) {
        adapter.waitingUndoEnds().wait(project, description, flags);
    } else if (*open) {
        end(project, description.c_str(), flags);
    }
}

} // namespace tonvik
