#pragma once

// The restore behind a load's rollback and its retry. Only the load commit uses it.

#include "model/HostAdapter.h"
#include "presets/FxPresetLoadCommit.h"

namespace tonvik::presetload {

// The instance is still found and is still the recorded plug-in (a non-empty, byte-equal
// identifier).
inline bool revalidatesAs(HostAdapter& host, const FxInstanceReference& instance,
                          const FxPluginIdentity& recorded) {
    const std::optional<FxPluginIdentity> identity = host.revalidateFxInstance(instance);
    return identity && !(*identity != recorded);
}

// Puts back every snapshot of the record, in order: the controls the load moved, the
// processor state, the live values, the stored target list. A stage that fails is recorded
// and the next one still runs; only the load's own project is ever written. The record's
// failures become this attempt's; true when there are none.
bool restoreSnapshots(HostAdapter& host, FxPresetLoadRecovery& recovery);

} // namespace tonvik::presetload
