// Every text the user reads, measured on the screenshots' pixels: the panel's review and
// audition with the key hints, Adjust, the target browser, About and the notices, each state of
// the self-drawn buttons, the presets sheet and the options sheet. Each must reach 4.5:1 against
// what it stands on.

#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikConfirmationOptions.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProbeView+TargetBrowser.h"
#import "mac/TonvikProductBackground.h"
#import "mac/TonvikStrings.h"
#import "tests/mac/FxPresetSheetControls.h"
#import "tests/support/display/DisplayFixture.h"
#import "tests/support/display/ScreenshotContrast.h"

#include "mac/FxTargetPresetManager.h"
#include "tests/mac/DrawListMatchers.h"
#include "tests/mac/FxPresetSheetScene.h"
#include "tests/mac/PanelWindowDisplayScene.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::mac::test {
namespace {

constexpr double kReadable = 4.5;

// A text on the screen: what it says, by which kind of view, and where, in the root's coordinates.
struct TextSpot {
    std::string kind;
    NSRect region;
};

NSSize textSize(NSString* text, NSFont* font) {
    NSFont* shown = font != nil ? font : [NSFont systemFontOfSize:13];
    return [text sizeWithAttributes:[NSDictionary dictionaryWithObject:shown
                                                                forKey:NSFontAttributeName]];
}

// Where the button draws its title: the rectangle of its draw list's text, narrowed to the
// title's own width and line height around the point it centres it on.
// None when it draws no title (a disclosure chevron).
std::optional<NSRect> buttonTitleRegion(TonvikNativeButton* button) {
    const std::vector<DrawText> titles = commandsOf<DrawText>([button drawList]);
    if (titles.empty()) {
        return std::nullopt;
    }
    const DrawText& title = titles.front();
    const NSSize size = textSize([button title], [button font]);
    const double width = std::min<double>(size.width + 2, title.rect.width);
    const double height = std::min<double>(size.height + 2, title.rect.height);
    const double x = title.alignment == DrawTextAlignment::left
                         ? title.rect.x
                         : title.rect.x + (title.rect.width - width) / 2;
    return NSMakeRect(x, title.rect.y + (title.rect.height - height) / 2, width, height);
}

std::string quoted(NSString* text) {
    std::string shown = utf8Text(text);
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    return "\"" + shown.substr(0, 40) + "\"";
}

void collectTexts(NSView* root, NSView* view, std::vector<TextSpot>& spots);

// The region of the subview's own rectangle in the root, clipped to what the root shows of it.
void addSpot(NSView* root, NSView* view, NSRect rect, std::string kind,
             std::vector<TextSpot>& spots) {
    const NSRect shown = NSIntersectionRect([view visibleRect], rect);
    const NSRect inRoot = NSIntersectionRect([root convertRect:shown fromView:view], [root bounds]);
    if (NSWidth(inRoot) >= 2 && NSHeight(inRoot) >= 2) {
        spots.push_back({std::move(kind), inRoot});
    }
}

void collectText(NSView* root, NSView* view, std::vector<TextSpot>& spots) {
    if ([view isKindOfClass:[TonvikNativeButton class]]) {
        TonvikNativeButton* button = static_cast<TonvikNativeButton*>(view);
        const std::optional<NSRect> region = buttonTitleRegion(button);
        if ([[button title] length] > 0 && region) {
            addSpot(root, view, *region,
                    std::string([button isEnabled] ? "button " : "disabled button ") +
                        quoted([button title]),
                    spots);
        }
    } else if ([view isKindOfClass:[NSPopUpButton class]]) {
        NSPopUpButton* popUp = static_cast<NSPopUpButton*>(view);
        if ([[popUp titleOfSelectedItem] length] > 0) {
            addSpot(root, view, NSInsetRect([view bounds], 3, 3),
                    "pop-up " + quoted([popUp titleOfSelectedItem]), spots);
        }
    } else if ([view isKindOfClass:[NSTextField class]]) {
        NSTextField* field = static_cast<NSTextField*>(view);
        if ([[field stringValue] length] > 0) {
            addSpot(root, view, [view bounds], "label " + quoted([field stringValue]), spots);
        }
    } else if ([view isKindOfClass:[NSTextView class]]) {
        NSTextView* text = static_cast<NSTextView*>(view);
        if ([[text string] length] > 0) {
            NSRect used = [[text layoutManager] usedRectForTextContainer:[text textContainer]];
            used.origin.x += [text textContainerOrigin].x;
            used.origin.y += [text textContainerOrigin].y;
            addSpot(root, view, used, "text " + quoted([text string]), spots);
        }
    } else {
        collectTexts(root, view, spots);
    }
}

// Every shown text under the view; the target rows draw their own and are measured apart.
void collectTexts(NSView* root, NSView* view, std::vector<TextSpot>& spots) {
    for (NSView* child in [view subviews]) {
        if (![child isHidden] && ![child isKindOfClass:[TonvikAdjustTargetRowsView class]]) {
            collectText(root, child, spots);
        }
    }
}

class TextContrastDisplayTest : public DisplayTest {
  protected:
    // Every text of the view's screenshot at 4.5:1 or more; answers how many it measured.
    std::size_t expectEveryTextReadable(NSView* root, const std::string& name) {
        const std::string png = screenshot(root, name);
        std::vector<TextSpot> spots;
        collectTexts(root, root, spots);
        for (const TextSpot& spot : spots) {
            expectReadable(png, root, name + ": " + spot.kind, spot.region);
        }
        return spots.size();
    }

    void expectReadable(const std::string& png, NSView* root, const std::string& kind,
                        NSRect region) {
        const TextContrast contrast = screenshotTextContrast(png, root, region);
        std::printf("contrast %5.2f  %s  %s\n", contrast.ratio, kind.c_str(),
                    describe(contrast).c_str());
        EXPECT_GE(contrast.ratio, kReadable) << kind << ": " << describe(contrast);
    }
};

TEST_F(TextContrastDisplayTest, TheReviewAndTheAuditionWithTheirKeyHints) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(scene.panel->beginContextualCandidatePreparation());
    [scene.view() refreshFromPanel];
    spin(0.1);
    EXPECT_GE(expectEveryTextReadable(scene.view(), "review"), 12u);
    ASSERT_TRUE(scene.panel->renderBlindPreparationReview());
    scene.beginAudition();
    for (const bool visual : {false, true}) {
        ASSERT_TRUE(scene.panel->setVisualModeEnabled(visual));
        [scene.view() refreshFromPanel];
        spin(0.1);
        EXPECT_GE(expectEveryTextReadable(scene.view(), visual ? "audition-visual" : "audition"),
                  14u);
    }
}

TEST_F(TextContrastDisplayTest, AdjustTheTargetBrowserAboutAndTheNotices) {
    PanelWindowDisplayScene scene;
    scene.open();
    [scene.view() refreshFromPanel];
    spin(0.1);
    EXPECT_GE(expectEveryTextReadable(scene.view(), "adjust"), 7u);
    [scene.view() openTargetBrowser:nil];
    NSPopover* popover = [scene.view() valueForKey:@"targetBrowserPopover"];
    NSView* browser = [[popover contentViewController] view];
    ASSERT_TRUE(spinUntil([&] { return [popover isShown] && [[browser window] isVisible]; }));
    EXPECT_GE(expectEveryTextReadable(browser, "browser"), 2u);
    [popover close];
    ASSERT_TRUE(spinUntil([&] { return ![popover isShown]; }));

    [scene.view() performSelector:@selector(showAbout)];
    NSWindow* about = [scene.window() attachedSheet];
    ASSERT_NE(about, nil);
    ASSERT_TRUE(spinUntil([about] { return [about isVisible] == YES; }));
    EXPECT_GE(expectEveryTextReadable([about contentView], "about"), 3u);
    for (NSView* view in [[about contentView] subviews]) {
        if ([view isKindOfClass:[NSButton class]] &&
            utf8Text([static_cast<NSButton*>(view) title]) == "License & notices\u2026") {
            [static_cast<NSButton*>(view) performClick:nil];
            break;
        }
    }
    spin(0.1); // the same sheet, grown, shows the notices
    NSWindow* notices = about;
    ASSERT_EQ(utf8Text([notices title]), "Tonvik License & notices");
    EXPECT_GE(expectEveryTextReadable([notices contentView], "notices"), 2u);
    [scene.window() endSheet:notices];
    spin(0.1);
}

TEST_F(TextContrastDisplayTest, EveryStateOfTheSelfDrawnButtons) {
    NSWindow* window = openWindow(NSMakeSize(600, 300));
    TonvikProductBackground* content =
        [[[TonvikProductBackground alloc] initWithFrame:NSMakeRect(0, 0, 600, 300)] autorelease];
    [window setContentView:content];
    const auto pressed = [](TonvikNativeButton* b) { [b setConfirmationPressed:YES]; };
    const auto flat = [](TonvikNativeButton* b) { [b setFlatPreparationStyle:YES]; };
    const auto check = [](TonvikNativeButton* b) { [b setButtonType:NSButtonTypeSwitch]; };
    using Style = std::function<void(TonvikNativeButton*)>;
    const std::vector<std::pair<NSString*, std::vector<Style>>> states = {
        {@"Enabled", {}},
        {@"Disabled", {[](TonvikNativeButton* b) { [b setEnabled:NO]; }}},
        {@"Pressed", {pressed}},
        {@"Active", {[](TonvikNativeButton* b) { [b setVisualActive:YES]; }}},
        {@"Prepare", {flat}},
        {@"Prepare off", {flat, [](TonvikNativeButton* b) { [b setEnabled:NO]; }}},
        {@"Stepper", {flat, [](TonvikNativeButton* b) { [b setBordered:NO]; }}},
        {@"Flat pressed", {flat, pressed}},
        {@"Check off", {check}},
        {@"Check on", {check, [](TonvikNativeButton* b) { [b setState:NSControlStateValueOn]; }}},
        {@"Check pressed", {check, pressed}},
        {@"Unbordered", {[](TonvikNativeButton* b) { [b setBordered:NO]; }}},
    };
    for (std::size_t index = 0; index < states.size(); ++index) {
        const NSRect frame = NSMakeRect(16 + (index % 4) * 144, 240 - (index / 4) * 56, 128, 36);
        TonvikNativeButton* button = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
        [button setTitle:states[index].first];
        [button setCornerRadius:6];
        for (const Style& style : states[index].second) {
            style(button);
        }
        [content addSubview:button];
    }
    EXPECT_EQ(expectEveryTextReadable(content, "buttons"), states.size());
}

TEST_F(TextContrastDisplayTest, ThePresetsSheetInEachTone) {
    fixture::PresetPanelScene scene;
    scene.writePreset("bright.json", fixture::eqPreset());
    scene.open();
    NSWindow* owner = openWindow(NSMakeSize(760, 520));
    [owner setContentView:[[[TonvikProductBackground alloc]
                              initWithFrame:NSMakeRect(0, 0, 760, 520)] autorelease]];
    showNativeFxTargetPresetManager(*scene.panel, owner);
    spin(0.2);
    NSWindow* sheet = [owner attachedSheet];
    ASSERT_NE(sheet, nil);
    choosePresetSheetItem(presetSheetControl<NSPopUpButton>(sheet, @"FX instance"), 0);
    choosePresetSheetItem(presetSheetControl<NSPopUpButton>(sheet, @"Preset"), 0);
    [presetOperation(sheet, 5) performClick:nil]; // armed: the status in its warning tone
    spin();
    EXPECT_GE(expectEveryTextReadable([sheet contentView], "armed"), 12u);
    [owner endSheet:sheet];
    spin(0.1);

    scene.enterPresetRecovery(); // the status in its fault tone
    showNativeFxTargetPresetManager(*scene.panel, owner);
    spin(0.2);
    sheet = [owner attachedSheet];
    ASSERT_NE(sheet, nil);
    EXPECT_GE(expectEveryTextReadable([sheet contentView], "recovery"), 5u);
    [owner endSheet:sheet];
    spin(0.1);
}

TEST_F(TextContrastDisplayTest, TheOptionsSheet) {
    PanelWindowDisplayScene scene;
    scene.open();
    [[[TonvikConfirmationOptions alloc] initWithPanel:scene.panel.get() owner:scene.window()] show];
    NSWindow* sheet = [scene.window() attachedSheet];
    ASSERT_NE(sheet, nil);
    ASSERT_TRUE(spinUntil([sheet] { return [sheet isVisible] == YES; }));
    EXPECT_EQ(expectEveryTextReadable([sheet contentView], "options"), 5u);
    [scene.window() endSheet:sheet];
    spin(0.1);
}

} // namespace
} // namespace tonvik::mac::test
