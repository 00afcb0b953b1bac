#pragma once

#include "model/CapturedTarget.h"

#include <string>

namespace tonvik {

class NativeOperation;
class ReaperHostAdapter;

// A detail label cut to 511 bytes, never inside a UTF-8 sequence.
std::string limitedControlDetail(std::string text);
// "Send " and the 1-based index, " / " and the send's name when it has one, and
// " (slot fallback)" for a send addressed by slot alone.
std::string sendControlDetail(int sendIndex, const std::string& sendName, bool slotFallback);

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
