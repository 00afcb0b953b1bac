#pragma once

// How the panel's buttons answer a key.

#include <cstdint>
#include <string>

namespace tonvik::mac {

// The modifier flags of a key event, as the buttons tell them apart.
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
    bool capsLock = false;

    bool anyHeld() const { return shift || control || option || command; }
    bool any() const { return anyHeld() || capsLock; }
};

struct ButtonKey {
    std::uint16_t keyCode = 0;
    std::string charactersIgnoringModifiers;
    KeyModifiers modifiers;
};

inline constexpr std::uint16_t kReturnKeyCode = 36;
inline constexpr std::uint16_t kEnterKeyCode = 76;
inline constexpr std::uint16_t kSpaceKeyCode = 49;

// Where a plain Space on a focused button goes: in the panel window it is REAPER's play/stop; in
// a window of its own (a sheet, the target browser) it presses the focused button, as usual.
enum class SpaceKey {
    transport,
    pressButton,
};

enum class ButtonKeyAction {
    base,           // the base class's handling
    swallow,        // nothing happens
    transportSpace, // transportSpace: up the responder chain
    performClick,
    panelSpace, // the logo button: the panel's own Space (play/stop)
};

// TonvikNativeButton's keyDown:. A mouseOnly button never has the focus: a Space on it stays the
// transport's wherever it is.
ButtonKeyAction nativeButtonKeyAction(const ButtonKey& key, bool mouseOnly, SpaceKey space);
// TonvikProductModeButton's keyDown:, which takes a Space with no modifier flag at all itself;
// the logo is the panel window's alone.
ButtonKeyAction productModeButtonKeyAction(const ButtonKey& key, bool mouseOnly);

} // namespace tonvik::mac
