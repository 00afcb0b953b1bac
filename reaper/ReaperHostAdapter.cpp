#include "reaper/ReaperHostAdapter.h"

#include "model/NormGainStageBypassSession.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperUndo.h"

#include <array>

namespace tonvik {

namespace {

constexpr std::size_t kProjectPathBuffer = 4096;

} // namespace

ReaperHostAdapter::ReaperHostAdapter(const reaper_plugin_info_t& api) : api_(api) {}

ReaperHostAdapter::~ReaperHostAdapter() = default;

std::unique_ptr<HostAdapter> makeReaperHostAdapter(const reaper_plugin_info_t& api) {
    return std::make_unique<ReaperHostAdapter>(api);
}

std::uint64_t ReaperHostAdapter::currentProjectIdentity() {
    ReaProject* project = activeProject(api_);
    // The first check of a guarded section holds for all of it: a check nested inside it,
    // made after a tab switch, does not move the section to the new tab.
    if (operationDepth <= 0) {
        checkedProject_.reset();
    } else if (!checkedProject_ || checkedProject_->generation != generation) {
        checkedProject_ = CheckedProject{project, generation};
    }
    return projectIdentityOf(project);
}

std::string ReaperHostAdapter::projectDisplayName(std::uint64_t projectIdentity) {
    const auto enumProjects = reaperapi::fetch<reaperapi::EnumProjects>(api_);
    if (projectIdentity == 0 || enumProjects == nullptr) {
        return {};
    }
    // Asked at every refresh: the buffer is not cleared, only ended where REAPER writes none.
    std::array<char, kProjectPathBuffer> path;
    for (int index = 0;; ++index) {
        path.front() = '\0';
        ReaProject* project = enumProjects(index, path.data(), static_cast<int>(path.size()));
        if (project == nullptr) {
            return {};
        }
        if (projectIdentityOf(project) != projectIdentity) {
            continue;
        }
        path.back() = '\0';
        const std::string text = path.data();
        if (text.empty()) {
            return "Untitled project";
        }
        const std::size_t slash = text.find_last_of("/\\");
        return slash == std::string::npos ? text : text.substr(slash + 1);
    }
}

bool ReaperHostAdapter::activateProject(std::uint64_t projectIdentity) {
    const auto enumProjects = reaperapi::fetch<reaperapi::EnumProjects>(api_);
    const auto select = reaperapi::fetch<reaperapi::SelectProjectInstance>(api_);
    if (projectIdentity == 0 || enumProjects == nullptr || select == nullptr) {
        return false;
    }
    for (int index = 0;; ++index) {
        ReaProject* project = enumProjects(index, nullptr, 0);
        if (project == nullptr) {
            return false;
        }
        if (projectIdentityOf(project) == projectIdentity) {
            select(project);
            if (activeProject(api_) != project) {
                return false;
            }
            // A guarded section that activates a tab goes on in that tab.
            if (operationDepth > 0) {
                checkedProject_ = CheckedProject{project, generation};
            }
            return true;
        }
    }
}

void ReaperHostAdapter::beginUndoBlock() {
    const NativeOperation operation(api_, this);
    openUndoBlocks_.push_back(beginUndo(operation) ? operation.project() : nullptr);
}

// The block closes in the project it was opened in, also after a tab switch, and a refused
// begin closes nothing: an end never makes an undo point in another project.
void ReaperHostAdapter::endUndoBlock(const std::string& description, bool) {
    if (openUndoBlocks_.empty()) {
        return;
    }
    ReaProject* project = openUndoBlocks_.back();
    openUndoBlocks_.pop_back();
    if (project != nullptr) {
        endUndoInOpenProject(*this, project, description, kUndoProjectState);
    }
}

void ReaperHostAdapter::dispatchTransportPlayStop() {
    const auto onCommand = reaperapi::fetch<reaperapi::Main_OnCommand>(api_);
    if (onCommand != nullptr) {
        onCommand(reaperapi::kTransportPlayStop, 0);
    }
}

} // namespace tonvik
