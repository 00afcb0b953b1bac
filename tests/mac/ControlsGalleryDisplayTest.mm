// Every control in each of its states in one window, as screenshots: the buttons, the check
// box, the disclosure chevrons, the focus ring, the pull-down and the loudness slider.

#import "mac/TonvikAuditionLevelCell.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikPanelMenuButton.h"
#import "mac/TonvikProductBackground.h"
#import "tests/support/display/DisplayFixture.h"

#include "mac/logic/PanelPalette.h"
#include "tests/mac/DrawListMatchers.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::mac::test {
namespace {

class ControlsGalleryDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        window_ = openWindow(NSMakeSize(600, 420));
        content_ = [[[TonvikProductBackground alloc] initWithFrame:NSMakeRect(0, 0, 600, 420)]
            autorelease];
        [window_ setContentView:content_];
    }

    TonvikNativeButton* button(NSString* title, NSRect frame,
                               const std::function<void(TonvikNativeButton*)>& style) {
        TonvikNativeButton* made = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
        [made setTitle:title];
        [made setCornerRadius:6];
        style(made);
        [content_ addSubview:made];
        return made;
    }

    NSWindow* window_ = nil;
    TonvikProductBackground* content_ = nil;
};

TEST_F(ControlsGalleryDisplayTest, EveryButtonState) {
    const std::vector<std::pair<NSString*, std::function<void(TonvikNativeButton*)>>> states = {
        {@"Enabled", [](TonvikNativeButton*) {}},
        {@"Disabled", [](TonvikNativeButton* b) { [b setEnabled:NO]; }},
        {@"Pressed", [](TonvikNativeButton* b) { [b setConfirmationPressed:YES]; }},
        {@"Pulse 0.3", [](TonvikNativeButton* b) { [b setConfirmationPulse:0.3]; }},
        {@"Pulse 1", [](TonvikNativeButton* b) { [b setConfirmationPulse:1]; }},
        {@"Active", [](TonvikNativeButton* b) { [b setVisualActive:YES]; }},
        {@"Prepare", [](TonvikNativeButton* b) { [b setFlatPreparationStyle:YES]; }},
        {@"Prepare off",
         [](TonvikNativeButton* b) {
             [b setFlatPreparationStyle:YES];
             [b setEnabled:NO];
         }},
        {@"Stepper",
         [](TonvikNativeButton* b) {
             [b setFlatPreparationStyle:YES];
             [b setBordered:NO];
         }},
        {@"Flat pressed",
         [](TonvikNativeButton* b) {
             [b setFlatPreparationStyle:YES];
             [b setConfirmationPressed:YES];
         }},
        {@"Check off",
         [](TonvikNativeButton* b) {
             [b setButtonType:NSButtonTypeSwitch];
             [b setBordered:NO];
         }},
        {@"Check on",
         [](TonvikNativeButton* b) {
             [b setButtonType:NSButtonTypeSwitch];
             [b setBordered:NO];
             [b setState:NSControlStateValueOn];
         }},
        {@"",
         [](TonvikNativeButton* b) {
             [b setBordered:NO];
             [b setDisclosureState:1];
         }},
        {@"",
         [](TonvikNativeButton* b) {
             [b setBordered:NO];
             [b setDisclosureState:2];
         }},
        {@"A title far too long to fit in the button", [](TonvikNativeButton*) {}},
        {@"Focused", [](TonvikNativeButton*) {}},
    };
    std::vector<TonvikNativeButton*> made;
    for (std::size_t index = 0; index < states.size(); ++index) {
        const NSRect frame = NSMakeRect(16 + (index % 4) * 144, 360 - (index / 4) * 56, 128, 36);
        made.push_back(button(states[index].first, frame, states[index].second));
    }
    ASSERT_TRUE([window_ makeFirstResponder:made.back()]);
    screenshot(content_);

    // What the screenshot shows, read from the draw lists the buttons painted.
    EXPECT_EQ(commandsOf<DrawStroke>([made.back() drawList]).back().color, palette::focusRing);
    EXPECT_EQ(commandsOf<DrawStroke>([made[4] drawList]).back().width, 15); // ceil(36 x 0.4)
    EXPECT_EQ(commandsOf<DrawFill>([made[5] drawList]).back().color, palette::green);
    EXPECT_EQ(commandsOf<DrawFill>([made[6] drawList]).front().color,
              palette::preparationButtonFill);
    EXPECT_EQ(commandsOf<DrawFill>([made[2] drawList])[1].color, palette::border);
    EXPECT_EQ(commandsOf<DrawText>([made[10] drawList]).size(), 1u);
    EXPECT_TRUE(commandsOf<DrawText>([made[12] drawList]).empty());
}

TEST_F(ControlsGalleryDisplayTest, AttributedTitlesColourTheButtonAndPlainTitlesClearIt) {
    TonvikNativeButton* made = button(@"", NSMakeRect(16, 16, 200, 36), [](TonvikNativeButton*) {});
    NSColor* amber = [NSColor colorWithSRGBRed:237 / 255.0
                                         green:190 / 255.0
                                          blue:120 / 255.0
                                         alpha:1];
    NSFont* bold = [NSFont boldSystemFontOfSize:15];
    NSDictionary* attributes =
        [NSDictionary dictionaryWithObjectsAndKeys:amber, NSForegroundColorAttributeName, bold,
                                                   NSFontAttributeName, nil];
    [made setAttributedTitle:[[[NSAttributedString alloc] initWithString:@"Amber"
                                                              attributes:attributes] autorelease]];
    EXPECT_EQ([made productTextColor], amber);
    EXPECT_EQ([[made font] pointSize], 15);
    const DrawText title = commandsOf<DrawText>([made drawList]).at(0);
    EXPECT_NEAR(title.color.red * 255, 237, 0.5);
    EXPECT_NEAR(title.color.green * 255, 190, 0.5);
    EXPECT_EQ(title.font.size, 15);
    screenshot(content_);
    [made setTitle:@"Plain"];
    EXPECT_EQ([made productTextColor], nil);

    // A button without a title or a pull-down without items draws an empty title.
    [made setTitle:nil];
    EXPECT_EQ(commandsOf<DrawText>([made drawList]).at(0).text, "");
    TonvikPanelMenuButton* empty =
        [[[TonvikPanelMenuButton alloc] initWithFrame:NSMakeRect(0, 0, 80, 24)] autorelease];
    EXPECT_EQ(commandsOf<DrawText>([empty drawList]).at(0).text, "");
}

TEST_F(ControlsGalleryDisplayTest, TheMenuButtonAndTheLoudnessSlider) {
    TonvikPanelMenuButton* menu =
        [[[TonvikPanelMenuButton alloc] initWithFrame:NSMakeRect(16, 370, 120, 26)] autorelease];
    [menu addItemWithTitle:@"Tonvik"];
    [menu addItemWithTitle:@"About Tonvik"];
    [content_ addSubview:menu];
    TonvikPanelMenuButton* open =
        [[[TonvikPanelMenuButton alloc] initWithFrame:NSMakeRect(150, 370, 120, 26)] autorelease];
    [open addItemWithTitle:@"Options"];
    [[open cell] setHighlighted:YES];
    [content_ addSubview:open];

    std::vector<NSSlider*> sliders;
    for (int index = 0; index < 2; ++index) {
        NSSlider* slider = [[[NSSlider alloc]
            initWithFrame:NSMakeRect(16, 300 - index * 40, 300, 28)] autorelease];
        TonvikAuditionLevelCell* cell = [[[TonvikAuditionLevelCell alloc] init] autorelease];
        [slider setCell:cell];
        [slider setMinValue:-12];
        [slider setMaxValue:12];
        [slider setDoubleValue:index == 0 ? 3 : -6];
        [slider setEnabled:index == 0];
        [content_ addSubview:slider];
        sliders.push_back(slider);
    }
    screenshot(content_, "normal");
    [NSWorkspace setStandinIncreaseContrast:YES];
    [content_ setNeedsDisplay:YES];
    screenshot(content_, "increased-contrast");

    EXPECT_TRUE(commandsOf<DrawFill>([menu drawList]).empty());
    EXPECT_EQ(commandsOf<DrawFill>([open drawList]).at(0).color, palette::raisedStrip);
    EXPECT_EQ(commandsOf<DrawText>([menu drawList]).at(0).text, "Tonvik");

    TonvikAuditionLevelCell* cell = [sliders[0] cell];
    const NSRect knob = [cell knobRectFlipped:[sliders[0] isFlipped]];
    EXPECT_GE(knob.size.width, 14);
    EXPECT_GE(knob.size.height, 22);
    EXPECT_EQ(commandsOf<DrawFill>([cell barDrawList:NSMakeRect(0, 0, 300, 28)]).at(0).color,
              palette::border);
    [NSWorkspace setStandinIncreaseContrast:NO];
    EXPECT_EQ(commandsOf<DrawFill>([cell barDrawList:NSMakeRect(0, 0, 300, 28)]).at(0).color,
              palette::quietBorder);
}

} // namespace
} // namespace tonvik::mac::test
