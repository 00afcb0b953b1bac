// Built only by the test ReaperOutsideTextIsNeverAFormat, which passes when the compiler
// refuses this file: outside text handed to AddLine as its format.

#include "reaper/ReaperExtensionApi.h"

void writeTrackName(ProjectStateContext& context, const char* trackName) {
    context.AddLine(trackName);
}
