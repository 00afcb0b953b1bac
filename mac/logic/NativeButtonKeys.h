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

enum class ButtonKeyAction {
    base,           // the base class's handling
    swallow,        // nothing happens
    transportSpace, // transportSpace: up the responder chain
    performClick,
    panelSpace, // the logo button: the panel's own Space (play/stop)
};

// TonvikNativeButton's keyDown:.
ButtonKeyAction nativeButtonKeyAction(const ButtonKey& key, bool mouseOnly);
// TonvikProductModeButton's keyDown:, which takes a Space with no modifier flag at all itself.
ButtonKeyAction productModeButtonKeyAction(const ButtonKey& key, bool mouseOnly);

} // namespace tonvik::mac
