#pragma once

// The real adapter with plain value reads and writes of its own, over the real guard and
// lookups, standing where the adapter's value operations will: loads and writes can then be
// watched end to end over the simulated host.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperValueText.h"

#include <set>
#include <string>

namespace tonvik::test {

class ValuedReaperHostAdapter final : public ReaperHostAdapter {
  public:
    using ReaperHostAdapter::ReaperHostAdapter;

    // Stable ids whose controls answer no value, as those of a plug-in that failed to load.
    std::set<std::string> silent;

    std::optional<double> getTargetValue(const TargetIdentity& target) override {
        double value = 0.0;
        if (silent.contains(stableTargetId(target)) || !access(target, false, value)) {
            return std::nullopt;
        }
        return value;
    }
    bool setTargetValue(const TargetIdentity& target, double value) override {
        return access(target, true, value);
    }
    TargetSearchCapabilities targetSearchCapabilities(const TargetIdentity&) override {
        return {true, -1.0, 1.0, -1.0, 1.0};
    }
    std::string targetValueLabel(const TargetIdentity&, double value) override {
        return compactValueLabel(value);
    }

  private:
    // Reads or writes the control in the guarded project; false when anything failed.
    bool access(const TargetIdentity& target, bool write, double& value) {
        const NativeOperation operation(api(), this);
        if (target.fxParameter) {
            const auto get = reaperapi::fetch<reaperapi::TrackFX_GetParamNormalized>(api());
            const auto set = reaperapi::fetch<reaperapi::TrackFX_SetParamNormalized>(api());
            const auto control = resolveFxTargetParameter(api(), target, this);
            if (get == nullptr || set == nullptr || !control || !operation.current()) {
                return false;
            }
            if (write) {
                return set(control->track, control->fx, control->parameter, value) &&
                       operation.current();
            }
            value = get(control->track, control->fx, control->parameter);
            return operation.current();
        }
        const std::string& trackGuid =
            target.send ? target.send->trackGuid : target.trackGuid.value_or(std::string());
        MediaTrack* track = findTrackByGuid(api(), trackGuid, this);
        if (track == nullptr || !operation.current()) {
            return false;
        }
        if (!target.send) {
            const char* key = trackValueKey(target.kind);
            if (write) {
                return writeTrackInfoValue(api(), track, key, value) && operation.current();
            }
            value = readTrackInfoValue(api(), track, key);
            return reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api()) != nullptr &&
                   operation.current();
        }
        const std::optional<std::int32_t> send = tonvik::resolveSendSlot(api(), *target.send, this);
        if (!send || !operation.current()) {
            return false;
        }
        const char* key = sendValueKey(target.kind);
        if (write) {
            return writeSendInfoValue(api(), track, *send, key, value) && operation.current();
        }
        value = readSendInfoValue(api(), track, *send, key);
        return reaperapi::fetch<reaperapi::GetTrackSendInfo_Value>(api()) != nullptr &&
               operation.current();
    }
};

} // namespace tonvik::test
