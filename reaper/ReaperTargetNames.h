#pragma once

#include "model/CapturedTarget.h"

namespace tonvik {

class NativeOperation;
class ReaperHostAdapter;

enum class TargetNamesRefresh {
    refreshed,  // the names are the project's own now
    gone,       // its track, FX or send is surely not in the project
    unreadable, // the project could not say: the target is left as it was
};

// Refreshes the target's track name, control name and detail label from the project, and
// gives a send stored by slot alone its destination (and so its stable id).
TargetNamesRefresh refreshTargetNames(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                      CapturedTarget& target);

} // namespace tonvik
