#pragma once

// Where a key-down of the panel view goes: the application-wide key-down monitor, the view's own
// keyDown: and the blind-decision shortcuts between them. The view gathers the facts of the event
// and performs the action it is given.

#include "mac/logic/NativeButtonKeys.h"
#include "rows/ListenDecisionLayout.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik::mac {

inline constexpr std::uint16_t kEscapeKeyCode = 53;
inline constexpr std::uint16_t kTabKeyCode = 48;
inline constexpr std::uint16_t kLeftArrowKeyCode = 123;
inline constexpr std::uint16_t kRightArrowKeyCode = 124;

// What holds the keyboard in the panel window.
enum class FirstResponderKind {
    none,
    view,            // the panel view itself
    editableText,    // a field or text view the user types into
    nonEditableText, // a selectable text, such as the run status
    popUp,           // a pop-up or pull-down button
    slider,
    prepareButton,     // "Prepare Candidates"
    prepareStepButton, // the stepper's − and +
    visualModeButton,  // "Visual mode"
    other,
};

// Which handler saw the event.
enum class KeyEventPath {
    monitor, // the local key-down monitor, before the window dispatches the event
    keyDown, // the view's keyDown:, for keys that reached the view itself
};

struct ProbeViewKeyEvent {
    KeyEventPath path = KeyEventPath::monitor;
    std::uint16_t keyCode = 0;
    std::string charactersIgnoringModifiers;
    KeyModifiers modifiers;
    bool isRepeat = false;
    bool forPanelWindow = true; // the event's window is the view's window
    FirstResponderKind firstResponder = FirstResponderKind::none;
    bool rendering = false;
    bool sheetAttached = false; // a sheet is attached to the panel window
    std::int64_t menuTrackingDepth = 0;
    bool eventTrackingRunLoopMode = false; // the current run loop mode is the event-tracking one
    bool decisionStripHidden = true;
    bool decisionStripInteractionSuspended = false;
    bool rowGestureActive = false; // the panel reports an active target-row gesture
};

enum class ProbeViewKeyAction {
    passOn,           // monitor: the event goes on unchanged
    swallow,          // monitor: the event ends here, nothing else happens
    cancelRowGesture, // monitor: the rows view cancels its gesture; the event ends here
    transportSpace,   // transportSpace: (monitor: the event ends here; keyDown: then redisplay)
    redisplay,        // keyDown: a plain Space that does not toggle: only mark the view for display
    switchCandidate, // shortcut: switch the audition candidate (acknowledge and refresh on success)
    voteArmedSide,   // shortcut: vote for the audible side, see voteControlForArmedPosition
    dropBoth,        // shortcut: drop both tournament candidates (confirm when the panel asks)
    passToView,      // keyDown: NSView's own keyDown:
};

// The whole route of one key-down along its path.
ProbeViewKeyAction routeProbeViewKey(const ProbeViewKeyEvent& event);

// The blind-decision shortcut of the event, or nothing when it is not one (the view's
// handleListenShortcut: answers NO). The answer is switchCandidate, voteArmedSide or dropBoth.
std::optional<ProbeViewKeyAction> listenShortcutAction(const ProbeViewKeyEvent& event);

// The Vote control for the decision snapshot's armed (audible) position: the right one for B
// (any non-zero position), else the left one.
ListenDecisionControl voteControlForArmedPosition(std::int32_t armedPosition);

} // namespace tonvik::mac
