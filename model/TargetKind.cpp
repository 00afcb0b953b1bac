/*
 * Turns target kinds and automation policies into fixed text, returned as views of string
 * literals, so a caller may keep them. Neither switch has a default, which lets a compiler that
 * checks enum switches report an enumerator without a name.
 */
#include "model/TargetKind.h"

namespace tonvik {

std::string_view targetKindName(TargetKind kind) {
    switch (kind) {
    case TargetKind::fxParameter:
        return "FX parameter";
    case TargetKind::trackVolume:
        return "Track volume";
    case TargetKind::trackPan:
        return "Track pan";
    case TargetKind::trackPhaseInvert:
        return "Track phase invert";
    case TargetKind::sendVolume:
        return "Send volume";
    case TargetKind::sendPan:
        return "Send pan";
    case TargetKind::sendPhaseInvert:
        return "Send phase invert";
    case TargetKind::fxWet:
        return "Wet";
    }
    // A number cast from outside the enum, such as 8, ends up here.
    return "Target";
}

std::string_view automationTargetPolicyName(AutomationTargetPolicy policy) {
    switch (policy) {
    case AutomationTargetPolicy::excludeAutomated:
        return "Exclude automated";
    case AutomationTargetPolicy::writeListenWindow:
        return "Write Listen window";
    case AutomationTargetPolicy::replaceAutomation:
        return "Replace automation";
    }
    return {};
}

} // namespace tonvik
