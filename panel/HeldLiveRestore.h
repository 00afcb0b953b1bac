#pragma once

// The prior value of a live edit that answered false. The edit gives it back itself where it
// can; when the ground moved under it, or the write back failed, the panel holds that value for
// the owning project and refuses new work until it is back, tried again at each gate and on
// the way back to the source project. A held value whose target is gone from the owning
// project (its track or FX deleted) has nothing left to give back to: it is let go with a
// status naming the target, as the work of a closed project is.

#include "model/HostAdapter.h"
#include "model/TargetIdentity.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace tonvik {

class TargetCaptureSession;

// What a restore acts under: the project the panel owns, and whether a project change it heard
// waits to be taken in.
struct LiveRestoreGround {
    std::uint64_t owningProject = 0;
    bool lifecycleChangePending = false;
};

class HeldLiveRestore {
  public:
    // The name the user knows a target by, for the status that lets its restore go.
    using TargetName = std::function<std::string(const TargetIdentity&)>;

    HeldLiveRestore(HostAdapter& host, TargetCaptureSession& capture, TargetName nameOf)
        : host_(host), capture_(capture), nameOf_(std::move(nameOf)) {}

    bool held() const { return held_.has_value(); }
    // Drops the held value, writing nothing: its project is gone.
    void forget() { held_.reset(); }

    // Writes the live value with capture told to ignore it, while the edit's project and
    // generation still hold; answers false, writing nothing, once they moved.
    bool writeLiveValue(const HostAdapter::ControlOperation& operation,
                        const TargetIdentity& identity, double hostValue);
    // Reads the target's value, runs the edit, and when it answers false makes sure the value
    // is back, or holds the restore; `status` says why when either fails.
    bool runLiveEdit(const LiveRestoreGround& ground, const TargetIdentity& identity,
                     const std::function<bool()>& edit, std::string& status);
    // The prior value is back, or its restore is held with a status saying so.
    void giveBackOrHold(const LiveRestoreGround& ground,
                        const HostAdapter::ControlOperation& operation,
                        const TargetIdentity& identity, double before, std::string& status);
    // True when no restore is held, or the held one is done now or let go because its target
    // is gone.
    bool restore(const LiveRestoreGround& ground, std::string& status);

  private:
    struct Held {
        TargetIdentity identity;
        double before = 0.0;
        std::string name; // as the user knew it when the value was held
    };

    // In the owning project, the target resolves no more: two lookups in a row find it gone,
    // since one failed REAPER call reads as a missing track.
    bool targetGone(const LiveRestoreGround& ground, const TargetIdentity& identity);

    // Whether the host holds that value now (equal steps, or coordinates within rounding).
    bool holdsPriorValue(const TargetIdentity& identity, double before);
    // In the owning project, while the operation holds: the value is there, or written and
    // read back.
    bool writePriorValueBack(const LiveRestoreGround& ground,
                             const HostAdapter::ControlOperation& operation,
                             const TargetIdentity& identity, double before);

    HostAdapter& host_;
    TargetCaptureSession& capture_;
    TargetName nameOf_;
    std::optional<Held> held_;
};

} // namespace tonvik
