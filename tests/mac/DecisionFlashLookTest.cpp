// The confirmation flash and the options sheet without a display: when there is an overlay,
// where, how high and how it fades; the preview's button pulse and end; Apply and Cancel
// through the panel over the fake host.

#include "mac/logic/DecisionFlashLook.h"
#include "mac/logic/ConfirmationOptionsModel.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <optional>

namespace tonvik::mac::test {
namespace {

using Style = DecisionConfirmationStyle;

// Checks the confirmation flash and its options sheet as values: a request yields an overlay or
// nothing, and an overlay with an elapsed time yields an alpha or nothing. The preview likewise
// follows from the selected index and the time. The last test drives a panel over a fake host, and
// its steps build on each other, since a failed save must leave the style saved earlier.
const DrawRect kOwner{100, 200, 600, 400};
// Starts at x 1920, clear of the owner's 100 to 700, so an overlay with this frame took it from
// the request's screen field and not from the owner's position.
const DrawRect kSecondScreen{1920, 0, 2560, 1440};

// A request that meets the owner and motion conditions. Tests copy it and change one field, so
// that field alone decides the result.
DecisionFlashRequest request(Style style) {
    return {.style = style,
            .hasOwner = true,
            .reduceMotion = false,
            .ownerFrame = kOwner,
            .ownerScreenFrame = kSecondScreen,
            .ownerLevel = 3,
            .interactionOwnerLevel = 8};
}

TEST(DecisionFlash, OnlyAProminentOrFlashbangStartWithAnOwnerAndMotionAllowedMakesAnOverlay) {
    EXPECT_EQ(decisionFlashOverlay(request(Style::standard)), std::nullopt);
    DecisionFlashRequest ownerless = request(Style::flashbang);
    ownerless.hasOwner = false;
    EXPECT_EQ(decisionFlashOverlay(ownerless), std::nullopt);
    for (const Style style : {Style::prominent, Style::flashbang}) {
        DecisionFlashRequest still = request(style);
        still.reduceMotion = true;
        EXPECT_EQ(decisionFlashOverlay(still), std::nullopt);
    }

    // Prominent covers the owner; Flashbang the screen the owner is on, here the second one.
    const DecisionFlashOverlay prominent = *decisionFlashOverlay(request(Style::prominent));
    // The overlay lies one level above the higher of the two windows: max(3, 8) + 1 = 9.
    EXPECT_EQ(prominent,
              (DecisionFlashOverlay{kOwner, 9, DrawColor::rgb(156, 205, 119), 128.0 / 255, 0.143}));
    const DecisionFlashOverlay flashbang = *decisionFlashOverlay(request(Style::flashbang));
    EXPECT_EQ(flashbang, (DecisionFlashOverlay{kSecondScreen, 9, DrawColor::rgb(205, 230, 187),
                                               210.0 / 255, 0.22165}));
    // The level is the higher window's, whichever of the two that is.
    DecisionFlashRequest ownerHigher = request(Style::prominent);
    ownerHigher.ownerLevel = 25;
    EXPECT_EQ(decisionFlashOverlay(ownerHigher)->level, 26);
}

TEST(DecisionFlash, TheAlphaFadesLinearlyFromThePeakAndTheFlashStopsAtItsDuration) {
    for (const Style style : {Style::prominent, Style::flashbang}) {
        const DecisionFlashOverlay overlay = *decisionFlashOverlay(request(style));
        const double d = overlay.durationSeconds;
        SCOPED_TRACE(d);
        EXPECT_DOUBLE_EQ(*decisionFlashAlpha(overlay, 0), overlay.peakAlpha);
        EXPECT_DOUBLE_EQ(*decisionFlashAlpha(overlay, d / 2), overlay.peakAlpha / 2);
        EXPECT_GT(*decisionFlashAlpha(overlay, d * 0.999), 0);
        // At the duration itself the answer is empty, not 0, while just before it the alpha is
        // still above 0.
        EXPECT_EQ(decisionFlashAlpha(overlay, d), std::nullopt);
        EXPECT_EQ(decisionFlashAlpha(overlay, d + 1), std::nullopt);
        EXPECT_EQ(decisionFlashAlpha(overlay, -0.001), std::nullopt); // a clock that ran back
    }
}

TEST(ConfirmationOptions, APreviewPulsesTheButtonFor143MsAndEndsAtTheDurationOfItsStyle) {
    struct Case {
        long index;
        double t;
        ConfirmationPreviewFrame frame;
    };
    // Index 2 is Flashbang. The button pulse lasts 0.143 s, but Flashbang's preview ends at
    // 0.22165 s, so its button is released before the end. For the other two indexes the preview
    // has ended at 0.143 s.
    const Case cases[] = {
        {2, 0, {false, true, 1.0}},
        {2, 0.0715, {false, true, 0.5}},
        {2, 0.143, {false, false, 0}}, // Flashbang: released, the overlay still fading
        {2, 0.2216, {false, false, 0}},
        {2, 0.22165, {true, false, 0}},
        {1, 0.1429, {false, true, 0.1429 / 0.143}},
        {1, 0.143, {true, false, 0}},
        {0, 0.143, {true, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.t);
        const ConfirmationPreviewFrame frame = confirmationPreviewFrame(c.index, c.t);
        EXPECT_EQ(frame.ended, c.frame.ended);
        EXPECT_EQ(frame.pressed, c.frame.pressed);
        // The expected pulse is worked out from the time: 1 - 0.0715 / 0.143 = 0.5, and 0 once the
        // button is released.
        EXPECT_NEAR(frame.pulse, c.frame.pressed ? 1.0 - c.t / 0.143 : 0.0, 1e-12);
    }
}

TEST(ConfirmationOptions, ApplySavesThroughThePanelAndAFailedSaveKeepsTheSheetAndTheStyle) {
    fixture::PanelScene scene;
    scene.open();
    const auto saves = [&] { return scene.host.callCount("saveDecisionConfirmationStyle"); };
    // Later counts are compared with this one, so saves made while the scene opened do not matter.
    const std::size_t before = saves();

    // The 0 closes as Cancel: the sheet ends, nothing is saved and the selected index 2 is
    // dropped.
    EXPECT_EQ(closeConfirmationOptions(*scene.panel, 0, 2), (ConfirmationOptionsClosing{true, ""}));
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(scene.panel->decisionConfirmationStyle(), Style::standard);

    EXPECT_EQ(closeConfirmationOptions(*scene.panel, 1, 2), (ConfirmationOptionsClosing{true, ""}));
    EXPECT_EQ(scene.panel->decisionConfirmationStyle(), Style::flashbang);
    EXPECT_EQ(scene.host.settings.decisionConfirmationStyle, Style::flashbang);
    // An unchanged selection still saves.
    EXPECT_EQ(closeConfirmationOptions(*scene.panel, 1, 2).endSheet, true);
    // One save from each Apply above, none from Cancel.
    EXPECT_EQ(saves(), before + 2);

    // Set after the successful saves, so Flashbang is in place. The next call selects index 1, a
    // different style, which lets the checks show that neither the panel nor the host took it.
    scene.host.failing.insert("saveDecisionConfirmationStyle");
    EXPECT_EQ(closeConfirmationOptions(*scene.panel, 1, 1),
              (ConfirmationOptionsClosing{false, "Could not save. Try Apply again or Cancel."}));
    EXPECT_EQ(scene.panel->decisionConfirmationStyle(), Style::flashbang);
    EXPECT_EQ(scene.host.settings.decisionConfirmationStyle, Style::flashbang);
}

} // namespace
} // namespace tonvik::mac::test
