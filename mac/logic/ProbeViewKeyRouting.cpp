#include "mac/logic/ProbeViewKeyRouting.h"

namespace tonvik::mac {
namespace {

bool isReturnOrEnter(std::uint16_t keyCode) {
    return keyCode == kReturnKeyCode || keyCode == kEnterKeyCode;
}

bool isTextResponder(FirstResponderKind kind) {
    return kind == FirstResponderKind::editableText || kind == FirstResponderKind::nonEditableText;
}

bool pressedByReturn(FirstResponderKind kind) {
    return kind == FirstResponderKind::prepareButton ||
           kind == FirstResponderKind::prepareStepButton ||
           kind == FirstResponderKind::visualModeButton;
}

// The states in which no decision shortcut fires: a render, a menu, a sheet, a control that
// takes the keys itself, a drag, a held key or a modifier, or a strip that is away or still.
bool shortcutsRefused(const ProbeViewKeyEvent& event) {
    const FirstResponderKind responder = event.firstResponder;
    return event.rendering || event.menuTrackingDepth != 0 || event.sheetAttached ||
           isTextResponder(responder) || responder == FirstResponderKind::popUp ||
           responder == FirstResponderKind::slider || event.eventTrackingRunLoopMode ||
           event.isRepeat || event.modifiers.anyHeld() || event.decisionStripHidden ||
           event.decisionStripInteractionSuspended;
}

// A Space the monitor takes for the transport, before the window's controls see it.
bool monitorTakesSpace(const ProbeViewKeyEvent& event) {
    return event.keyCode == kSpaceKeyCode && !event.modifiers.anyHeld() && !event.rendering &&
           !event.sheetAttached && event.firstResponder != FirstResponderKind::editableText &&
           event.menuTrackingDepth == 0 && !event.eventTrackingRunLoopMode;
}

ProbeViewKeyAction routeMonitorKey(const ProbeViewKeyEvent& event) {
    if (!event.forPanelWindow)
        return ProbeViewKeyAction::passOn;
    if (event.keyCode == kEscapeKeyCode && event.rowGestureActive)
        return ProbeViewKeyAction::cancelRowGesture;
    if (monitorTakesSpace(event))
        return event.isRepeat ? ProbeViewKeyAction::swallow : ProbeViewKeyAction::transportSpace;
    return listenShortcutAction(event).value_or(ProbeViewKeyAction::passOn);
}

ProbeViewKeyAction routeViewKeyDown(const ProbeViewKeyEvent& event) {
    if (event.charactersIgnoringModifiers == " " && !event.modifiers.anyHeld()) {
        if (event.isRepeat || event.menuTrackingDepth != 0)
            return ProbeViewKeyAction::redisplay;
        return ProbeViewKeyAction::transportSpace;
    }
    return listenShortcutAction(event).value_or(ProbeViewKeyAction::passToView);
}

} // namespace

std::optional<ProbeViewKeyAction> listenShortcutAction(const ProbeViewKeyEvent& event) {
    if (shortcutsRefused(event))
        return std::nullopt;
    const std::uint16_t code = event.keyCode;
    // Return on a focused prepare, stepper or Visual mode button presses that button: Space is
    // the transport's, so Return is the one key that works them.
    if (isReturnOrEnter(code) && pressedByReturn(event.firstResponder))
        return std::nullopt;
    if (code == kLeftArrowKeyCode || code == kRightArrowKeyCode)
        return ProbeViewKeyAction::switchCandidate;
    if (isReturnOrEnter(code))
        return ProbeViewKeyAction::voteArmedSide;
    if (code == kEscapeKeyCode)
        return ProbeViewKeyAction::dropBoth;
    return std::nullopt;
}

ProbeViewKeyAction routeProbeViewKey(const ProbeViewKeyEvent& event) {
    return event.path == KeyEventPath::monitor ? routeMonitorKey(event) : routeViewKeyDown(event);
}

ListenDecisionControl voteControlForArmedPosition(std::int32_t armedPosition) {
    return armedPosition != 0 ? ListenDecisionControl::VoteSecond
                              : ListenDecisionControl::VoteFirst;
}

} // namespace tonvik::mac
