#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

class HostAdapter;
class ReaperHostAdapter;

// A project as HostAdapter's opaque project identity (0 for none).
std::uint64_t projectIdentityOf(ReaProject* project);

// The active project, or null when the host cannot say.
ReaProject* activeProject(const reaper_plugin_info_t& api);
// The active project as it stands after the read: a tab that moved during it is read again,
// and none when the tabs never hold still.
ReaProject* heldActiveProject(const reaper_plugin_info_t& api);
// Whether the project is one of the open tabs, read again when a tab moved during the read; a
// read that misses it is believed only when the next whole read misses it too.
bool projectIsOpen(const reaper_plugin_info_t& api, ReaProject* project);
// The same read, with none when the tabs never gave one answer twice: a failing EnumProjects
// cannot tell whether the project is still open.
std::optional<bool> projectOpenAnswer(const reaper_plugin_info_t& api, ReaProject* project);
// The path of the project's file as EnumProjects names it: empty for an unsaved project; none
// when the project is not open or its path does not fit 32768 bytes.
std::optional<std::string> projectFilePath(const reaper_plugin_info_t& api, ReaProject* project);

// The guard of one multi-step REAPER operation: it captures the adapter's generation and the
// active project at the start, and every REAPER call is followed by current(). An operation
// of a ReaperHostAdapter that runs inside another one of the same adapter takes the outer
// one's captures, so a switch seen by nobody yet still stops the inner steps. One that runs
// inside a guarded section of its caller (operationDepth above 0) takes the project and
// generation the caller checked, so a tab activated right after that check is never acted
// on.
class NativeOperation {
  public:
    NativeOperation(const reaper_plugin_info_t& api, HostAdapter* adapter);
    NativeOperation(const reaper_plugin_info_t& api, ReaperHostAdapter* adapter);
    NativeOperation(const reaper_plugin_info_t& api, std::nullptr_t)
        : NativeOperation(api, static_cast<HostAdapter*>(nullptr)) {}
    ~NativeOperation();
    NativeOperation(const NativeOperation&) = delete;
    NativeOperation& operator=(const NativeOperation&) = delete;

    // The generation is unchanged, the captured project is still active, and the generation
    // is still unchanged after that read.
    bool current() const;

    const reaper_plugin_info_t& api() const { return api_; }
    HostAdapter* adapter() const { return adapter_; }
    // The adapter as REAPER's own, null for another one.
    ReaperHostAdapter* reaper() const { return reaper_; }
    // Null when the caller's project has been closed; check current() before the first REAPER
    // call that takes it.
    ReaProject* project() const { return project_; }

  private:
    NativeOperation(const reaper_plugin_info_t& api, HostAdapter* adapter,
                    ReaperHostAdapter* reaper);
    void adoptCheckedProject();
    // The active project, read again only when a REAPER call was made since the last read of
    // an operation of the same adapter.
    ReaProject* activeProjectNow() const;

    const reaper_plugin_info_t& api_;
    HostAdapter* adapter_;
    ReaperHostAdapter* reaper_;
    ReaperHostAdapter* owner_;  // set while this is the adapter's outermost operation
    ReaperHostAdapter* reader_; // the adapter whose last read of the active project is shared
    std::uint64_t generation_;
    ReaProject* project_;
    bool lost_ = false; // the project the caller checked is no longer open
};

// The guard of the automation-aware writes: a NativeOperation of the adapter that also names
// its project's identity, which the envelope snapshots it records carry.
class AutomationOperation : public NativeOperation {
  public:
    explicit AutomationOperation(ReaperHostAdapter& adapter);

    std::uint64_t projectIdentity() const { return projectIdentityOf(project()); }
};

} // namespace tonvik
