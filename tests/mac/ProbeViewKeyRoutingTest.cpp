// The panel view's keys along both paths: the monitor and keyDown:, with the decision shortcuts
// between them, and the count of tracking menus they read.

#include "mac/logic/ProbeViewKeyRouting.h"
#include "mac/logic/MenuTrackingDepth.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tonvik::mac {
namespace {

using Action = ProbeViewKeyAction;
using Responder = FirstResponderKind;

// A key on the panel window with the decision strip up and the view holding the keyboard.
ProbeViewKeyEvent key(std::uint16_t code, std::string characters) {
    // The path is left out because expectRoutes sets it for both runs. The strip is shown
    // explicitly, since the decision keys are routed to decisions only while it is up.
    return {.keyCode = code,
            .charactersIgnoringModifiers = std::move(characters),
            .firstResponder = Responder::view,
            .decisionStripHidden = false};
}

ProbeViewKeyEvent space() {
    return key(kSpaceKeyCode, " ");
}
ProbeViewKeyEvent escape() {
    return key(kEscapeKeyCode, "\x1b");
}
ProbeViewKeyEvent leftArrow() {
    return key(kLeftArrowKeyCode, "\xef\x9c\x82");
}
ProbeViewKeyEvent rightArrow() {
    return key(kRightArrowKeyCode, "\xef\x9c\x83");
}
ProbeViewKeyEvent returnKey() {
    return key(kReturnKeyCode, "\r");
}
// Enter has its own key code and character, apart from Return, so the router has to recognise both
// for either to vote.
ProbeViewKeyEvent enterKey() {
    return key(kEnterKeyCode, "\x03");
}

// The event is taken by value, so each case changes its own copy and a table row names only what
// differs from the plain key.
ProbeViewKeyEvent with(ProbeViewKeyEvent event,
                       const std::function<void(ProbeViewKeyEvent&)>& change) {
    change(event);
    return event;
}

// One event with the action expected on each path. The two often differ, because the monitor can
// let a key through that keyDown: then has to answer for.
struct Case {
    const char* name;
    ProbeViewKeyEvent event;
    Action monitor;
    Action keyDown;
};

void expectRoutes(const std::vector<Case>& cases) {
    // Each case is copied, not referenced, because its path is overwritten before each of the two
    // calls.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.event.path = KeyEventPath::monitor;
        EXPECT_EQ(routeProbeViewKey(c.event), c.monitor);
        c.event.path = KeyEventPath::keyDown;
        EXPECT_EQ(routeProbeViewKey(c.event), c.keyDown);
    }
}

// The monitor is the stricter path: an open menu, a sheet, a render, a drag or another window
// makes it pass the Space on. On keyDown: only a repeat, an open menu, shift or command keeps the
// plain Space from the transport in these cases.
TEST(ProbeViewKeyRouting, SpaceReachesTheTransportOnceAndNeverFromTypingAMenuASheetOrARender) {
    // For a held Space neither path may give transportSpace again, or the transport would toggle
    // with each repeat. Both paths must therefore look at isRepeat.
    expectRoutes({
        {"plain space", space(), Action::transportSpace, Action::transportSpace},
        // A held Space: the first press toggles, every repeat after it is swallowed.
        {"held space", with(space(), [](auto& e) { e.isRepeat = true; }), Action::swallow,
         Action::redisplay},
        // In a field the monitor lets the Space through and the field types it.
        {"editable text",
         with(space(), [](auto& e) { e.firstResponder = Responder::editableText; }), Action::passOn,
         Action::transportSpace},
        {"selectable status text",
         with(space(), [](auto& e) { e.firstResponder = Responder::nonEditableText; }),
         Action::transportSpace, Action::transportSpace},
        {"menu open", with(space(), [](auto& e) { e.menuTrackingDepth = 1; }), Action::passOn,
         Action::redisplay},
        // transportSpace: itself refuses while a sheet is attached or a render runs.
        {"sheet", with(space(), [](auto& e) { e.sheetAttached = true; }), Action::passOn,
         Action::transportSpace},
        {"render", with(space(), [](auto& e) { e.rendering = true; }), Action::passOn,
         Action::transportSpace},
        {"drag in progress", with(space(), [](auto& e) { e.eventTrackingRunLoopMode = true; }),
         Action::passOn, Action::transportSpace},
        {"shift", with(space(), [](auto& e) { e.modifiers.shift = true; }), Action::passOn,
         Action::passToView},
        {"command", with(space(), [](auto& e) { e.modifiers.command = true; }), Action::passOn,
         Action::passToView},
        {"caps lock is no modifier", with(space(), [](auto& e) { e.modifiers.capsLock = true; }),
         Action::transportSpace, Action::transportSpace},
        {"another window", with(space(), [](auto& e) { e.forPanelWindow = false; }), Action::passOn,
         Action::transportSpace},
    });
}

// An arrow needs more than Space does. A sheet, a render, a repeat or a focused slider stops it on
// both paths, whereas Space on keyDown: still gives transportSpace during a sheet or a render.
TEST(ProbeViewKeyRouting, ArrowsSwitchOnlyWhileTheStripTakesDecisions) {
    // Shared by both arrows, so that neither direction is left working while the strip is hidden.
    const auto hidden = [](auto& e) { e.decisionStripHidden = true; };
    // Pop-ups, sliders and selectable text have their own use for the arrows, so they keep them
    // when they hold the keyboard. The other-window case is the one where the paths part: the
    // monitor leaves the key alone, while keyDown: does not look at the window.
    expectRoutes({
        {"left", leftArrow(), Action::switchCandidate, Action::switchCandidate},
        {"right", rightArrow(), Action::switchCandidate, Action::switchCandidate},
        // Adjust mode: the arrows go on to the view's ordinary key handling.
        {"left, strip hidden", with(leftArrow(), hidden), Action::passOn, Action::passToView},
        {"right, strip hidden", with(rightArrow(), hidden), Action::passOn, Action::passToView},
        {"strip suspended",
         with(leftArrow(), [](auto& e) { e.decisionStripInteractionSuspended = true; }),
         Action::passOn, Action::passToView},
        {"repeat", with(leftArrow(), [](auto& e) { e.isRepeat = true; }), Action::passOn,
         Action::passToView},
        {"option", with(rightArrow(), [](auto& e) { e.modifiers.option = true; }), Action::passOn,
         Action::passToView},
        {"pop-up", with(leftArrow(), [](auto& e) { e.firstResponder = Responder::popUp; }),
         Action::passOn, Action::passToView},
        {"slider", with(leftArrow(), [](auto& e) { e.firstResponder = Responder::slider; }),
         Action::passOn, Action::passToView},
        {"selectable text",
         with(rightArrow(), [](auto& e) { e.firstResponder = Responder::nonEditableText; }),
         Action::passOn, Action::passToView},
        {"menu", with(leftArrow(), [](auto& e) { e.menuTrackingDepth = 2; }), Action::passOn,
         Action::passToView},
        {"sheet", with(leftArrow(), [](auto& e) { e.sheetAttached = true; }), Action::passOn,
         Action::passToView},
        {"render", with(leftArrow(), [](auto& e) { e.rendering = true; }), Action::passOn,
         Action::passToView},
        {"another window", with(leftArrow(), [](auto& e) { e.forPanelWindow = false; }),
         Action::passOn, Action::switchCandidate},
        {"a letter", key(0, "a"), Action::passOn, Action::passToView},
    });
}

// Return and Enter vote for the armed side by default, even without a first responder. On the
// prepare, step and visual mode buttons they go on to the view's ordinary handling, so a key meant
// to press the button does not cast a vote.
TEST(ProbeViewKeyRouting, ReturnVotesUnlessAButtonItPressesHoldsTheKeyboard) {
    const auto onPrepare = [](auto& e) { e.firstResponder = Responder::prepareButton; };
    const auto onStep = [](auto& e) { e.firstResponder = Responder::prepareStepButton; };
    const auto onVisual = [](auto& e) { e.firstResponder = Responder::visualModeButton; };
    // The exception belongs to the pair of key and button, not to the button alone: with visual
    // mode focused, Return is passed on while the left arrow still switches and Space still
    // reaches the transport.
    expectRoutes({
        {"return", returnKey(), Action::voteArmedSide, Action::voteArmedSide},
        {"enter", enterKey(), Action::voteArmedSide, Action::voteArmedSide},
        {"no first responder",
         with(returnKey(), [](auto& e) { e.firstResponder = Responder::none; }),
         Action::voteArmedSide, Action::voteArmedSide},
        {"return on prepare", with(returnKey(), onPrepare), Action::passOn, Action::passToView},
        {"enter on prepare", with(enterKey(), onPrepare), Action::passOn, Action::passToView},
        {"return on a step button", with(returnKey(), onStep), Action::passOn, Action::passToView},
        {"return on visual mode", with(returnKey(), onVisual), Action::passOn, Action::passToView},
        {"enter on visual mode", with(enterKey(), onVisual), Action::passOn, Action::passToView},
        {"left on visual mode", with(leftArrow(), onVisual), Action::switchCandidate,
         Action::switchCandidate},
        // Space stays the transport's whatever holds the keyboard.
        {"space on visual mode", with(key(kSpaceKeyCode, " "), onVisual), Action::transportSpace,
         Action::transportSpace},
        // The prepare button holds no claim on other keys.
        {"left on prepare", with(leftArrow(), onPrepare), Action::switchCandidate,
         Action::switchCandidate},
    });
    // The armed side is a zero-based position: 0 votes for the first candidate and 1 for the
    // second.
    EXPECT_EQ(voteControlForArmedPosition(0), ListenDecisionControl::VoteFirst);
    EXPECT_EQ(voteControlForArmedPosition(1), ListenDecisionControl::VoteSecond);
}

// Escape has two meanings, and the row drag wins on the monitor path. The keyDown: path ignores
// the drag and goes by the strip alone: dropBoth while it is shown, passToView while it is hidden.
TEST(ProbeViewKeyRouting, EscapeCancelsARowDragOnlyElseDropsBoth) {
    const auto dragging = [](auto& e) { e.rowGestureActive = true; };
    expectRoutes({
        {"escape", escape(), Action::dropBoth, Action::dropBoth},
        {"escape during a drag", with(escape(), dragging), Action::cancelRowGesture,
         Action::dropBoth},
        // The drag is cancelled whatever else holds: the rows have no strip in Adjust mode.
        {"drag, strip hidden",
         with(escape(),
              [&](auto& e) {
                  // Strip and run loop mode are set together with the drag because each would
                  // otherwise make the monitor pass a key on. Getting cancelRowGesture shows that
                  // the drag is considered before both; testing them first would leave a drag that
                  // Escape cannot cancel.
                  dragging(e);
                  e.decisionStripHidden = true;
                  e.eventTrackingRunLoopMode = true;
              }),
         Action::cancelRowGesture, Action::passToView},
        {"drag in another window",
         with(escape(),
              [&](auto& e) {
                  // The window check comes before even the drag: a key for another window must not
                  // cancel a gesture in this one, so the monitor gives passOn.
                  dragging(e);
                  e.forPanelWindow = false;
              }),
         Action::passOn, Action::dropBoth},
        {"strip hidden", with(escape(), [](auto& e) { e.decisionStripHidden = true; }),
         Action::passOn, Action::passToView},
        {"control", with(escape(), [](auto& e) { e.modifiers.control = true; }), Action::passOn,
         Action::passToView},
    });
}

// The router reads this count as menuTrackingDepth, and a count above zero holds Space and the
// arrows back. It has to return to zero exactly, or the keys would stay blocked after the menus
// have closed.
TEST(MenuTrackingDepth, CountsOpenMenusAndNeverGoesBelowZero) {
    MenuTrackingDepth depth;
    // An end without a begin must be ignored, not stored as -1. Otherwise the two begins and one
    // end that follow would give 0 instead of 1, and an open menu would go unnoticed.
    depth.ended();
    EXPECT_EQ(depth.depth(), 0);
    depth.began();
    depth.began();
    depth.ended();
    EXPECT_EQ(depth.depth(), 1);
    EXPECT_TRUE(depth.tracking());
    // The reset drops the one menu still counted. The end that arrives after it finds the count at
    // zero and must leave it there, so a late notification cannot spoil the next menu's count.
    depth.reset();
    depth.ended();
    EXPECT_EQ(depth.depth(), 0);
    EXPECT_FALSE(depth.tracking());
}

} // namespace
} // namespace tonvik::mac
