/*
 * Maps a key press on a button to an action for the caller to carry out. The product-mode rule
 * takes its own Space first and leaves every other key to the general rule.
 */
#include "mac/logic/NativeButtonKeys.h"

namespace tonvik::mac {

namespace {

bool isReturnOrEnter(const ButtonKey& key) {
    return key.keyCode == kReturnKeyCode || key.keyCode == kEnterKeyCode;
}

} // namespace

ButtonKeyAction nativeButtonKeyAction(const ButtonKey& key, bool mouseOnly, SpaceKey space) {
    // Caps Lock does not count as held, so Return with it still clicks. Shift+Return goes to the
    // base class, or is swallowed on a mouse-only button.
    if (key.modifiers.anyHeld()) {
        return mouseOnly && isReturnOrEnter(key) ? ButtonKeyAction::swallow : ButtonKeyAction::base;
    }
    if (key.charactersIgnoringModifiers == " ") {
        return space == SpaceKey::pressButton && !mouseOnly ? ButtonKeyAction::performClick
                                                            : ButtonKeyAction::transportSpace;
    }
    if (isReturnOrEnter(key)) {
        return mouseOnly ? ButtonKeyAction::swallow : ButtonKeyAction::performClick;
    }
    return ButtonKeyAction::base;
}

ButtonKeyAction productModeButtonKeyAction(const ButtonKey& key, bool mouseOnly) {
    // Unlike anyHeld(), any() includes Caps Lock, so a Space typed with it falls through and
    // becomes transportSpace.
    if (key.keyCode == kSpaceKeyCode && !key.modifiers.any()) {
        return ButtonKeyAction::panelSpace;
    }
    return nativeButtonKeyAction(key, mouseOnly, SpaceKey::transport);
}

} // namespace tonvik::mac
