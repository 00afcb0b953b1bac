#include "reaper/NativeOperation.h"

#include "reaper/ReaperHostAdapter.h"

#include <vector>

namespace tonvik {

namespace {

// Reads of REAPER's tabs before tabs that move during every one count as none.
constexpr int kTabReads = 3;

} // namespace

std::uint64_t projectIdentityOf(ReaProject* project) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(project));
}

namespace {

ReaProject* activeTab(const reaper_plugin_info_t& api) {
    const auto enumProjects = reaperapi::fetch<reaperapi::EnumProjects>(api);
    return enumProjects == nullptr ? nullptr : enumProjects(-1, nullptr, 0);
}

} // namespace

// REAPER always shows a tab, so an answer of none is a failed call: it is asked once more.
ReaProject* activeProject(const reaper_plugin_info_t& api) {
    ReaProject* active = activeTab(api);
    return active != nullptr ? active : activeTab(api);
}

// A read of REAPER's tabs counts its own calls only. A tab that moved during one of them
// (REAPER closed or switched one inside the call) moved the count further, and the answer may
// name a project that is gone: the tabs are read again, as after a read that failed, and tabs
// that never hold still are none.
ReaProject* heldActiveProject(const reaper_plugin_info_t& api) {
    for (int attempt = 0; attempt < kTabReads; ++attempt) {
        const std::uint64_t read = reaperapi::callsMade() + 1;
        ReaProject* active = activeTab(api);
        if (reaperapi::callsMade() == read && active != nullptr) {
            return active;
        }
    }
    return nullptr;
}

// A read that meets the project settles it open: REAPER named it among its tabs. A failed
// EnumProjects looks like the end of the list, so an absence is a fact only when two whole
// reads in a row agree on it, with the same count of tabs, and never from a list of none.
std::optional<bool> projectOpenAnswer(const reaper_plugin_info_t& api, ReaProject* project) {
    const auto enumProjects = reaperapi::fetch<reaperapi::EnumProjects>(api);
    if (enumProjects == nullptr || project == nullptr) {
        return false;
    }
    std::optional<std::uint64_t> tabsWithout; // the tabs of the last read that missed it
    for (int attempt = 0; attempt < 2 * kTabReads; ++attempt) {
        const std::uint64_t start = reaperapi::callsMade();
        std::uint64_t reads = 0;
        ReaProject* tab = nullptr;
        do {
            tab = enumProjects(static_cast<int>(reads++), nullptr, 0);
        } while (tab != nullptr && tab != project);
        if (reaperapi::callsMade() - start != reads) {
            tabsWithout.reset(); // a tab moved during the read
            continue;
        }
        if (tab != nullptr) {
            return true;
        }
        if (reads == 1) {
            continue; // REAPER always shows a tab: a list of none is a failed call
        }
        if (tabsWithout == reads) {
            return false;
        }
        tabsWithout = reads;
    }
    return std::nullopt;
}

bool projectIsOpen(const reaper_plugin_info_t& api, ReaProject* project) {
    return projectOpenAnswer(api, project).value_or(false);
}

std::optional<std::string> projectFilePath(const reaper_plugin_info_t& api, ReaProject* project) {
    constexpr std::size_t kPathBuffer = 32768;
    const auto enumProjects = reaperapi::fetch<reaperapi::EnumProjects>(api);
    if (enumProjects == nullptr || project == nullptr) {
        return std::nullopt;
    }
    std::vector<char> path(kPathBuffer, '\0');
    for (int index = 0;; ++index) {
        ReaProject* open = enumProjects(index, path.data(), static_cast<int>(path.size()));
        if (open == nullptr) {
            return std::nullopt;
        }
        if (open == project) {
            return path.back() == '\0' ? std::optional<std::string>(path.data()) : std::nullopt;
        }
    }
}

NativeOperation::NativeOperation(const reaper_plugin_info_t& api, HostAdapter* adapter)
    : NativeOperation(api, adapter, dynamic_cast<ReaperHostAdapter*>(adapter)) {}

NativeOperation::NativeOperation(const reaper_plugin_info_t& api, ReaperHostAdapter* adapter)
    : NativeOperation(api, adapter, adapter) {}

NativeOperation::NativeOperation(const reaper_plugin_info_t& api, HostAdapter* adapter,
                                 ReaperHostAdapter* reaper)
    : api_(api), adapter_(adapter), reaper_(reaper), owner_(reaper), reader_(reaper),
      generation_(adapter == nullptr ? 0 : adapter->generation), project_(nullptr) {
    if (owner_ != nullptr && owner_->outermostOperation_ != nullptr) {
        const NativeOperation& outer = *owner_->outermostOperation_;
        generation_ = outer.generation_;
        project_ = outer.project_;
        owner_ = nullptr;
        return;
    }
    if (owner_ != nullptr) {
        owner_->outermostOperation_ = this;
        // An undo block whose end waited is closed at the first chance.
        owner_->waitingUndoEnds_.close(api_);
        // Between two operations REAPER's event loop may switch the tab without a call of
        // ours; within a read batch no loop runs, so the last read stands until the next call.
        if (owner_->readBatchDepth_ <= 0 || reaperapi::uncountedCallsPossible() ||
            (owner_->activeProjectRead_ &&
             owner_->activeProjectRead_->calls != reaperapi::callsMade())) {
            owner_->activeProjectRead_.reset();
        }
    }
    if (owner_ != nullptr && owner_->activeProjectRead_) {
        project_ = owner_->activeProjectRead_->project;
    } else {
        // The project at the start, even when a tab moved during its read: the first check
        // then reads the tabs again and sees the move.
        const std::uint64_t read = reaperapi::callsMade() + 1;
        project_ = activeProject(api_);
        if (owner_ != nullptr && reaperapi::callsMade() == read) {
            owner_->activeProjectRead_ = ReaperHostAdapter::ActiveProjectRead{read, project_};
        }
    }
    if (owner_ != nullptr) {
        adoptCheckedProject();
    }
}

ReaProject* NativeOperation::activeProjectNow() const {
    ReaperHostAdapter* reader = reader_ != nullptr && reader_->outermostOperation_ != nullptr &&
                                        !reaperapi::uncountedCallsPossible()
                                    ? reader_
                                    : nullptr;
    if (reader != nullptr && reader->activeProjectRead_ &&
        reader->activeProjectRead_->calls == reaperapi::callsMade()) {
        return reader->activeProjectRead_->project;
    }
    // The read holds still through its own call, so it holds until the next call.
    ReaProject* active = heldActiveProject(api_);
    if (reader != nullptr) {
        reader->activeProjectRead_ =
            ReaperHostAdapter::ActiveProjectRead{reaperapi::callsMade(), active};
    }
    return active;
}

void NativeOperation::adoptCheckedProject() {
    std::optional<ReaperHostAdapter::CheckedProject>& checked = owner_->checkedProject_;
    if (owner_->operationDepth <= 0) {
        checked.reset(); // the caller's guarded section has ended
        return;
    }
    if (!checked) {
        return;
    }
    generation_ = checked->generation;
    if (checked->project != project_) {
        // A closed project's pointer must never reach REAPER.
        lost_ = !projectIsOpen(api_, checked->project);
        project_ = lost_ ? nullptr : checked->project;
    }
}

NativeOperation::~NativeOperation() {
    if (owner_ != nullptr) {
        owner_->outermostOperation_ = nullptr;
        if (owner_->readBatchDepth_ <= 0) {
            owner_->activeProjectRead_.reset();
            owner_->storedState_.checked.reset();
        }
    }
}

bool NativeOperation::current() const {
    // An operation that could not learn its project acts on none.
    const bool now = !lost_ && project_ != nullptr &&
                     (adapter_ == nullptr || adapter_->generation == generation_) &&
                     activeProjectNow() == project_ &&
                     (adapter_ == nullptr || adapter_->generation == generation_);
    if (!now && reader_ != nullptr) {
        // Reads that met a move are never kept under the key they started under.
        ++reader_->projectMovesSeen_;
    }
    return now;
}

AutomationOperation::AutomationOperation(ReaperHostAdapter& adapter)
    : NativeOperation(adapter.api(), &adapter) {}

} // namespace tonvik
