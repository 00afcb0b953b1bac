// The render settings a crashed render left in a project, given back from their record by the
// stale restore and by the pending edits' restore.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/render/ReaperRenderSettingsRecord.h"

namespace tonvik {

bool ReaperHostAdapter::staleRenderSettingsRecorded(const NativeOperation& operation) {
    if (!operation.current() ||
        (pendingRenderSettings_ && pendingRenderSettings_->project == operation.project())) {
        return false;
    }
    const RenderSettingsRecordRead read = loadRenderSettingsRecord(operation);
    return operation.current() && read.recorded();
}

std::optional<bool>
ReaperHostAdapter::giveBackStaleRenderSettings(const NativeOperation& operation) {
    if (!staleRenderSettingsRecorded(operation)) {
        return std::nullopt;
    }
    const RenderSettingsRecordRead read = loadRenderSettingsRecord(operation);
    if (!operation.current()) {
        return false;
    }
    if (!read.record) {
        // Kept before it goes; the settings are left as they are, and the result says so.
        return keepUnreadableRecord(operation, kRenderSettingsRecordKey, read.damagedText,
                                    "The render settings record") &&
               clearRenderSettingsRecord(api_, operation.project()) && operation.current();
    }
    const RenderOperation render{this, operation.project(), generation};
    return restoreRenderSettings(api_, *read.record, render) && operation.current() &&
           clearRenderSettingsRecord(api_, operation.project()) && operation.current();
}

} // namespace tonvik
