#pragma once

#include "model/TargetIdentity.h"

namespace tonvik {

class HostAdapter;

// Finds the identity in the active project again. The FX GUID always wins over the stored
// slot, which is consulted only when the identity has no FX GUID. A pure query.
TargetResolution resolveTarget(const TargetIdentity& identity, HostAdapter& adapter);

} // namespace tonvik
