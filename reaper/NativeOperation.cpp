#include "reaper/NativeOperation.h"

#include "reaper/ReaperHostAdapter.h"

namespace tonvik {

ReaProject* activeProject(const reaper_plugin_info_t& api) {
    const auto enumProjects = reaperapi::fetch<reaperapi::EnumProjects>(api);
    return enumProjects == nullptr ? nullptr : enumProjects(-1, nullptr, 0);
}

NativeOperation::NativeOperation(const reaper_plugin_info_t& api, HostAdapter* adapter)
    : api_(api), adapter_(adapter), owner_(dynamic_cast<ReaperHostAdapter*>(adapter)),
      generation_(adapter == nullptr ? 0 : adapter->generation), project_(nullptr) {
    if (owner_ != nullptr && owner_->outermostOperation_ != nullptr) {
        const NativeOperation& outer = *owner_->outermostOperation_;
        generation_ = outer.generation_;
        project_ = outer.project_;
        owner_ = nullptr;
        return;
    }
    project_ = activeProject(api);
    if (owner_ != nullptr) {
        owner_->outermostOperation_ = this;
    }
}

NativeOperation::~NativeOperation() {
    if (owner_ != nullptr) {
        owner_->outermostOperation_ = nullptr;
    }
}

bool NativeOperation::current() const {
    if (adapter_ != nullptr && adapter_->generation != generation_) {
        return false;
    }
    if (activeProject(api_) != project_) {
        return false;
    }
    return adapter_ == nullptr || adapter_->generation == generation_;
}

} // namespace tonvik
