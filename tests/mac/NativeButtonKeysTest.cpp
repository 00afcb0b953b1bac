// The buttons' key decisions, for every modifier, Space, Return and Enter, with and without
// mouseOnly, and the logo button's own Space.

#include "mac/logic/NativeButtonKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik::mac {
namespace {

// Builds a key press with no modifier held unless one is given.
ButtonKey key(std::uint16_t code, std::string characters, KeyModifiers modifiers = {}) {
    return {code, std::move(characters), modifiers};
}

const ButtonKey kSpace = key(kSpaceKeyCode, " ");
const ButtonKey kReturn = key(kReturnKeyCode, "\r");
// Enter on the keypad sends the character 3, not the carriage return of Return, so the two are
// separate keys here although they are expected to act alike.
const ButtonKey kEnter = key(kEnterKeyCode, "\x03");
const ButtonKey kLetter = key(0, "a");

TEST(NativeButtonKeys, PlainKeys) {
    struct Case {
        const char* name;
        ButtonKey key;
        ButtonKeyAction plain;
        ButtonKeyAction mouseOnly;
    };
    // Being mouseOnly changes the answer just for Return and Enter: they are swallowed, so they
    // neither click the button nor travel on. Space and letters are treated the same either way.
    const std::vector<Case> cases = {
        {"space", kSpace, ButtonKeyAction::transportSpace, ButtonKeyAction::transportSpace},
        {"return", kReturn, ButtonKeyAction::performClick, ButtonKeyAction::swallow},
        {"enter", kEnter, ButtonKeyAction::performClick, ButtonKeyAction::swallow},
        {"letter", kLetter, ButtonKeyAction::base, ButtonKeyAction::base},
        // A Space told by its characters: Caps Lock is no held modifier.
        {"space with caps lock", key(kSpaceKeyCode, " ", {.capsLock = true}),
         ButtonKeyAction::transportSpace, ButtonKeyAction::transportSpace},
    };
    // Each key is asked about twice, as an ordinary button and as a mouseOnly one, with Space left
    // to the transport.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nativeButtonKeyAction(c.key, false, SpaceKey::transport), c.plain);
        EXPECT_EQ(nativeButtonKeyAction(c.key, true, SpaceKey::transport), c.mouseOnly);
    }
}

TEST(NativeButtonKeys, EachHeldModifierPassesToTheBaseButMouseOnlySwallowsReturnAndEnter) {
    // One modifier at a time, so each is shown to be enough by itself. Caps Lock is left out
    // because it does not count as held.
    const std::vector<std::pair<const char*, KeyModifiers>> modifiers = {
        {"shift", {.shift = true}},
        {"control", {.control = true}},
        {"option", {.option = true}},
        {"command", {.command = true}},
    };
    for (const auto& [name, held] : modifiers) {
        SCOPED_TRACE(name);
        // Taken by value, since the modifiers are set on the copy and the shared keys must stay
        // plain for the other tests.
        for (ButtonKey base : {kSpace, kReturn, kEnter, kLetter}) {
            base.modifiers = held;
            const bool returnOrEnter =
                base.keyCode == kReturnKeyCode || base.keyCode == kEnterKeyCode;
            // A held modifier outranks what Space is set to do, so both settings must give the
            // same answer.
            for (const SpaceKey space : {SpaceKey::transport, SpaceKey::pressButton}) {
                EXPECT_EQ(nativeButtonKeyAction(base, false, space), ButtonKeyAction::base);
                // For a mouseOnly button the swallowing of Return and Enter comes before the
                // modifier rule: Shift and Return is swallowed, while Shift and Space goes to the
                // base.
                EXPECT_EQ(nativeButtonKeyAction(base, true, space),
                          returnOrEnter ? ButtonKeyAction::swallow : ButtonKeyAction::base);
            }
        }
    }
}

// Outside the panel window a plain Space presses the focused button; a mouseOnly one, never
// focused, leaves it to the transport.
TEST(NativeButtonKeys, InAWindowOfItsOwnSpacePressesTheFocusedButton) {
    for (const ButtonKey& space : {kSpace, key(kSpaceKeyCode, " ", {.capsLock = true})}) {
        EXPECT_EQ(nativeButtonKeyAction(space, false, SpaceKey::pressButton),
                  ButtonKeyAction::performClick);
        EXPECT_EQ(nativeButtonKeyAction(space, true, SpaceKey::pressButton),
                  ButtonKeyAction::transportSpace);
    }
    // The Space setting does not touch other keys: Return still clicks and a letter still goes to
    // the base.
    EXPECT_EQ(nativeButtonKeyAction(kReturn, false, SpaceKey::pressButton),
              ButtonKeyAction::performClick);
    EXPECT_EQ(nativeButtonKeyAction(kLetter, false, SpaceKey::pressButton), ButtonKeyAction::base);
}

TEST(NativeButtonKeys, TheLogoTakesOnlyASpaceWithNoFlagAtAll) {
    EXPECT_EQ(productModeButtonKeyAction(kSpace, false), ButtonKeyAction::panelSpace);
    // Caps Lock is a flag here, so this Space is not the logo's own. It is not a held modifier
    // either, so the answer is the transport's Space, as for the other buttons.
    EXPECT_EQ(productModeButtonKeyAction(key(kSpaceKeyCode, " ", {.capsLock = true}), false),
              ButtonKeyAction::transportSpace);
    // Shift is a held modifier, so this Space goes to the base like that of any other button.
    EXPECT_EQ(productModeButtonKeyAction(key(kSpaceKeyCode, " ", {.shift = true}), false),
              ButtonKeyAction::base);
    EXPECT_EQ(productModeButtonKeyAction(kReturn, false), ButtonKeyAction::performClick);
}

} // namespace
} // namespace tonvik::mac
