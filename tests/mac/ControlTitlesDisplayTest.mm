// Every title and label whole in the real window, on this display's fonts: each screen of the
// panel at the narrowest window and at the widest this display holds, its whole view tree
// walked and every shown text measured against the width its control draws it in. A
// screenshot of each screen at each size is left beside the others.

#import "mac/DrawListPainter.h"
#import "mac/ProductTextMeasure.h"
#import "mac/SystemTextWidth.h"
#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikConfirmationOptions.h"
#import "mac/TonvikGhostButton.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikPanelMenuButton.h"
#import "mac/TonvikProbeView+ContextualActions.h"
#import "mac/TonvikProbeView+TargetBrowser.h"
#import "mac/TonvikProductBackground.h"
#import "tests/mac/FxPresetSheetControls.h"
#import "tests/support/display/DisplayFixture.h"
#import "tests/support/display/ModalSteps.h"

#include "mac/FxTargetPresetManager.h"
#include "mac/logic/TargetRowDrawing.h"
#include "mac/logic/TargetRowHeaderTexts.h"
#include "tests/mac/ControlTitleSweeps.h"
#include "tests/mac/FxPresetSheetScene.h"
#include "tests/mac/PanelWindowDisplayScene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tonvik::mac::test {
namespace {

struct PanelSize {
    const char* name;
    NSSize content;
};
// The window's smallest content size, and the widest content this display's screen holds with
// the window's frame around it.
constexpr PanelSize kNarrowest{"narrowest", {390, 476}};
constexpr PanelSize kFirstOpen{"first-open", {620, 586}};
constexpr PanelSize kWidest{"widest", {1240, 900}};
// Between them: the size a window first opens at, and the narrowest decision strip in one row.
constexpr PanelSize kSizes[] = {kNarrowest, kFirstOpen, {"strip-in-one-row", {700, 586}}, kWidest};

double widthOf(NSString* text, NSFont* font) {
    NSDictionary* attributes = [NSDictionary dictionaryWithObject:font forKey:NSFontAttributeName];
    return [text sizeWithAttributes:attributes].width;
}

// The texts under a view that do not fit where they are drawn.
class ClippedTexts {
  public:
    void walk(NSView* view) {
        if ([view isHidden] || NSIsEmptyRect([view visibleRect])) {
            return;
        }
        check(view);
        for (NSView* subview in [view subviews]) {
            walk(subview);
        }
    }

    std::string report() const {
        std::string all;
        for (const std::string& line : found_) {
            all += line + "\n";
        }
        return all;
    }
    bool empty() const { return found_.empty(); }

  private:
    void note(NSView* view, NSString* text, double needed, double available) {
        if ([text length] == 0 || needed <= available + 0.01) {
            return;
        }
        found_.push_back(std::string([NSStringFromClass([view class]) UTF8String]) + " \"" +
                         utf8Text(text) + "\" needs " + std::to_string(needed) + " of " +
                         std::to_string(available));
    }

    // A text set in a rectangle without width shows nothing; those in a skipped rectangle
    // are not checked.
    void checkDrawList(NSView* view, const DrawList& list,
                       const std::vector<DrawRect>& skipped = {}) {
        for (const DrawCommand& command : list.commands()) {
            const DrawText* text = std::get_if<DrawText>(&command);
            if (text == nullptr || text->rect.width <= 0 ||
                std::find(skipped.begin(), skipped.end(), text->rect) != skipped.end()) {
                continue;
            }
            NSString* string = ns(text->text);
            note(view, string, widthOf(string, nsFont(text->font)), text->rect.width);
        }
    }

    // The rows' own texts: the state, read-outs, value labels and pills. The header's names are
    // the project's (track, FX and control names of any length), set in proportional columns
    // and read whole in a tool tip where cut.
    void checkRows(TonvikAdjustTargetRowsView* rows) {
        const NSSize content = [[[rows window] contentView] frame].size;
        const TargetRowsViewState& state = [rows state];
        const TargetRowFonts fonts =
            targetRowFonts(content.width, content.height, systemFontMeasurer());
        std::vector<DrawRect> names;
        for (std::size_t i = 0; i < state.rows.size(); ++i) {
            const TargetRowHeaderTexts header =
                targetRowHeaderTexts(state.snapshots[i], state.rows[i], fonts);
            names.push_back(header.title.rect);
            names.push_back(header.subtitle.rect);
        }
        for (const TargetRowPaint& paint :
             targetRowsPaint(state.snapshots, state.rows, drawRect([rows visibleRect]), fonts)) {
            checkDrawList(rows, paint.content, names);
        }
    }

    // A cell's own title: what it draws of it in the rectangle it gives it.
    void checkCell(NSControl* control, NSString* text) {
        const NSRect title = [[control cell] titleRectForBounds:[control bounds]];
        NSFont* font = [control font];
        if ([[control cell] wraps]) {
            // Whole words, and no more lines than the height holds (the last line's leading
            // may overhang it).
            for (NSString* word in [text
                     componentsSeparatedByCharactersInSet:[NSCharacterSet
                                                              whitespaceAndNewlineCharacterSet]]) {
                note(control, word, widthOf(word, font), NSWidth(title));
            }
            NSDictionary* attributes = [NSDictionary dictionaryWithObject:font
                                                                   forKey:NSFontAttributeName];
            const NSRect used = [text boundingRectWithSize:NSMakeSize(NSWidth(title), CGFLOAT_MAX)
                                                   options:NSStringDrawingUsesLineFragmentOrigin
                                                attributes:attributes];
            const double line = [@"X" sizeWithAttributes:attributes].height;
            note(control, text, std::round(NSHeight(used) / line),
                 std::max(1.0, std::floor(NSHeight(title) / line + 0.25)));
            return;
        }
        note(control, text, widthOf(text, font), NSWidth(title));
    }

    // The panel's status shows all its lines: none below the fold. (A notice's long text is
    // for scrolling.)
    void checkScrolledText(NSScrollView* scroll) {
        if (![[scroll superview] isKindOfClass:[TonvikProbeView class]] ||
            scroll != [[scroll superview] valueForKey:@"candidateStatusScroll"]) {
            return;
        }
        NSTextView* text = static_cast<NSTextView*>([scroll documentView]);
        [[text layoutManager] ensureLayoutForTextContainer:[text textContainer]];
        const NSRect used = [[text layoutManager] usedRectForTextContainer:[text textContainer]];
        note(text, [text string], std::ceil(NSHeight(used)), [scroll contentSize].height);
    }

    void check(NSView* view) {
        if ([view isKindOfClass:[NSScrollView class]] &&
            [[static_cast<NSScrollView*>(view) documentView] isKindOfClass:[NSTextView class]]) {
            checkScrolledText(static_cast<NSScrollView*>(view));
        } else if ([view isKindOfClass:[TonvikNativeButton class]]) {
            checkDrawList(view, [static_cast<TonvikNativeButton*>(view) drawList]);
        } else if ([view isKindOfClass:[TonvikPanelMenuButton class]]) {
            checkDrawList(view, [static_cast<TonvikPanelMenuButton*>(view) drawList]);
        } else if ([view isKindOfClass:[TonvikGhostButton class]]) {
            checkDrawList(view, [static_cast<TonvikGhostButton*>(view) ghostDrawList]);
        } else if ([view isKindOfClass:[TonvikAdjustTargetRowsView class]]) {
            checkRows(static_cast<TonvikAdjustTargetRowsView*>(view));
        } else if ([view isKindOfClass:[NSPopUpButton class]]) {
            NSPopUpButton* popUp = static_cast<NSPopUpButton*>(view);
            checkCell(popUp, [popUp titleOfSelectedItem]);
        } else if ([view isKindOfClass:[NSTextField class]]) {
            checkCell(static_cast<NSTextField*>(view),
                      [static_cast<NSTextField*>(view) stringValue]);
        } else if ([view isKindOfClass:[NSButton class]]) {
            checkCell(static_cast<NSButton*>(view), [static_cast<NSButton*>(view) title]);
        }
    }

    std::vector<std::string> found_;
};

class ControlTitlesDisplayTest : public DisplayTest {
  protected:
    // The view's screenshot under the screen's and size's name, and every text of it whole.
    void expectWhole(NSView* root, const std::string& screen, const PanelSize& size) {
        const std::string name = screen + "-" + size.name;
        screenshot(root, name);
        ClippedTexts clipped;
        clipped.walk(root);
        EXPECT_TRUE(clipped.empty()) << name << ":\n" << clipped.report();
    }

    // A sheet hangs inside its window's content.
    static void expectInside(NSWindow* sheet, NSWindow* window, const std::string& screen,
                             const PanelSize& size) {
        const NSSize room = [[window contentView] frame].size;
        EXPECT_LE([sheet frame].size.width, room.width) << screen << " " << size.name;
        EXPECT_LE([sheet frame].size.height, room.height) << screen << " " << size.name;
    }

    void resize(PanelWindowDisplayScene& scene, const PanelSize& size) {
        [scene.window() setContentSize:size.content];
        [scene.view() refreshFromPanel];
        spin(0.1);
        [scene.view() refreshFromPanel];
    }

    // Each screen of the panel's own window, at each size.
    void expectPanelWhole(PanelWindowDisplayScene& scene, const std::string& screen) {
        for (const PanelSize& size : kSizes) {
            resize(scene, size);
            ASSERT_EQ([scene.view() bounds].size.width, size.content.width);
            expectWhole(scene.view(), screen, size);
        }
    }
};

// This display's widths of the system font, each text measured once at each size.
TextWidthMeasurer rememberedSystemWidths() {
    using Key = std::pair<std::string, double>;
    auto known = std::make_shared<std::map<Key, double>>();
    return [known](const std::string& text, double size) {
        const Key key{text, size};
        const auto found = known->find(key);
        return found != known->end()
                   ? found->second
                   : known->emplace(key, systemTextWidth(text, size)).first->second;
    };
}

// The rules that place the controls, at every panel width, with this display's fonts (each text
// measured once in each font and wrap width).
TEST_F(ControlTitlesDisplayTest, EveryWidthOnThisDisplaysFonts) {
    using Key = std::tuple<std::string, ProductFontStyle, double, double>;
    auto known = std::make_shared<std::map<Key, ProductTextExtent>>();
    const ProductTextMeasurer measure = [known](std::string_view text, const ProductFont& font,
                                                double wrapWidth) {
        const Key key{std::string(text), font.style, font.size, wrapWidth};
        const auto found = known->find(key);
        if (found != known->end()) {
            return found->second;
        }
        return known->emplace(key, productTextExtent(text, font, wrapWidth)).first->second;
    };
    const Clipped surface = productSurfaceSweep(productFaces(), measure);
    EXPECT_TRUE(surface.empty()) << surface.report();
    const Clipped strip = decisionStripSweep(measure);
    EXPECT_TRUE(strip.empty()) << strip.report();
    const Clipped sheet = presetsSheetButtonsCheck(measure);
    EXPECT_TRUE(sheet.empty()) << sheet.report();
}

TEST_F(ControlTitlesDisplayTest, EveryRowReadOutAtEveryWidthOnThisDisplaysFonts) {
    fixture::PanelScene scene;
    storeCollidingValueLabels(scene);
    scene.open();
    const TextWidthMeasurer widths = rememberedSystemWidths();
    const std::vector<TargetRowSnapshot> snapshots = scene.panel->adjustTargetRowSnapshots();
    // From the wide layout on, the read-out column keeps its width and an expanded row's slot
    // only grows: a little past it is enough here, where every allocation is slow to check.
    expectReadOutsWhole(snapshots, widths, 760);
}

TEST_F(ControlTitlesDisplayTest, EveryRowStateFromTheDefaultWidthUpOnThisDisplaysFonts) {
    fixture::PanelScene scene;
    scene.open();
    const TextWidthMeasurer widths = rememberedSystemWidths();
    const Clipped clipped =
        headerStateSweep(scene.panel->adjustTargetRowSnapshots().front(), widths);
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

TEST_F(ControlTitlesDisplayTest, TheAdjustScreenAndTheTargetBrowser) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(PanelWindowDisplayScene::gainId(), true));
    // Vary unticked: the expanded row reads "Participation Off" beside its names.
    ASSERT_TRUE(
        scene.panel->setAdjustTargetRowParticipation(PanelWindowDisplayScene::gainId(), false));
    expectPanelWhole(scene, "adjust");
    for (const PanelSize& size : kSizes) {
        resize(scene, size);
        [scene.view() openTargetBrowser:nil];
        NSPopover* popover = [scene.view() valueForKey:@"targetBrowserPopover"];
        NSView* browser = [[popover contentViewController] view];
        ASSERT_TRUE(spinUntil([&] { return [popover isShown] && [[browser window] isVisible]; }));
        expectWhole(browser, "browser", size);
        [popover close];
        ASSERT_TRUE(spinUntil([&] { return ![popover isShown]; }));
    }
}

// Values that share the host's label read out with their normalized place, collapsed and
// expanded.
TEST_F(ControlTitlesDisplayTest, TheRowReadOutsOfValuesThatShareALabel) {
    PanelWindowDisplayScene scene;
    storeCollidingValueLabels(scene);
    scene.open();
    const std::string mode = PanelWindowDisplayScene::modeId();
    ASSERT_EQ(scene.panel->adjustTargetRowSnapshots().at(1).discrete->currentValue.label,
              "2.0 dB (0.6292137813 normalized)");
    expectPanelWhole(scene, "read-outs-collapsed");
    ASSERT_TRUE(scene.panel->setAdjustTargetRowExpanded(mode, true));
    expectPanelWhole(scene, "read-outs-expanded");
}

TEST_F(ControlTitlesDisplayTest, TheReviewTheAuditionAndTheWinner) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(scene.panel->beginContextualCandidatePreparation());
    expectPanelWhole(scene, "review");
    ASSERT_TRUE(scene.panel->renderBlindPreparationReview());
    scene.beginAudition();
    expectPanelWhole(scene, "audition");
    ASSERT_TRUE(scene.panel->setVisualModeEnabled(true));
    expectPanelWhole(scene, "audition-visual");
    ASSERT_TRUE(scene.panel->setVisualModeEnabled(false));
    scene.voteToResult();
    expectPanelWhole(scene, "winner");
}

TEST_F(ControlTitlesDisplayTest, TheContextualActionsOfTheAudition) {
    PanelWindowDisplayScene scene;
    scene.openInAudition();
    for (const PanelSize& size : {kNarrowest, kWidest}) {
        resize(scene, size);
        bool shown = false;
        runWithModalSteps([&] { [scene.view() openContextualActions:nil]; }, {[&] {
                              NSWindow* alert = [NSApp modalWindow];
                              ASSERT_NE(alert, nil);
                              shown = true;
                              expectWhole([alert contentView], "contextual-actions", size);
                              [NSApp abortModal];
                          }});
        EXPECT_TRUE(shown);
        spin(0.1);
    }
}

TEST_F(ControlTitlesDisplayTest, TheAboutNoticesAndConfirmationSheets) {
    PanelWindowDisplayScene scene;
    scene.open();
    for (const PanelSize& size : kSizes) {
        resize(scene, size);
        [scene.view() performSelector:@selector(showAbout)];
        NSWindow* sheet = [scene.window() attachedSheet];
        ASSERT_NE(sheet, nil);
        ASSERT_TRUE(spinUntil([sheet] { return [sheet isVisible] == YES; }));
        expectInside(sheet, scene.window(), "about", size);
        expectWhole([sheet contentView], "about", size);
        for (NSView* view in [[sheet contentView] subviews]) {
            if ([view isKindOfClass:[NSButton class]] &&
                [[static_cast<NSButton*>(view) title] isEqualToString:@"License & notices\u2026"]) {
                [static_cast<NSButton*>(view) performClick:nil];
                break;
            }
        }
        spin(0.1);
        expectInside(sheet, scene.window(), "notices", size);
        expectWhole([sheet contentView], "notices", size);
        [scene.window() endSheet:sheet];
        spin(0.1);
        [[[TonvikConfirmationOptions alloc] initWithPanel:scene.panel.get()
                                                    owner:scene.window()] show];
        sheet = [scene.window() attachedSheet];
        ASSERT_NE(sheet, nil);
        ASSERT_TRUE(spinUntil([sheet] { return [sheet isVisible] == YES; }));
        expectInside(sheet, scene.window(), "confirmation-options", size);
        expectWhole([sheet contentView], "confirmation-options", size);
        [scene.window() endSheet:sheet];
        spin(0.1);
    }
}

// Each form of the presets sheet, inside its window and whole at every size: Delete and Save As
// armed, the compatible targets offered (its longest row of buttons) and recovery.
TEST_F(ControlTitlesDisplayTest, ThePresetsSheetArmedOfferingItsCompatibleTargetsAndInRecovery) {
    for (const PanelSize& size : kSizes) {
        NSWindow* owner = openWindow(size.content);
        [owner setAppearance:[NSAppearance appearanceNamed:NSAppearanceNameDarkAqua]];
        [owner setContentView:[[[TonvikProductBackground alloc]
                                  initWithFrame:NSMakeRect(0, 0, size.content.width,
                                                           size.content.height)] autorelease]];
        const auto showSheet = [&](fixture::PresetPanelScene& scene) {
            showNativeFxTargetPresetManager(*scene.panel, owner);
            NSWindow* sheet = [owner attachedSheet];
            EXPECT_TRUE(spinUntil([sheet] { return [sheet isVisible] == YES; }));
            return sheet;
        };
        const auto expectShown = [&](NSWindow* sheet, const std::string& screen) {
            spin();
            expectInside(sheet, owner, screen, size);
            expectWhole([sheet contentView], screen, size);
        };
        {
            fixture::PresetPanelScene scene;
            scene.writePreset("bright.json", fixture::eqPreset());
            scene.open();
            NSWindow* sheet = showSheet(scene);
            ASSERT_NE(sheet, nil);
            NSPopUpButton* instances = presetSheetControl<NSPopUpButton>(sheet, @"FX instance");
            NSPopUpButton* presets = presetSheetControl<NSPopUpButton>(sheet, @"Preset");
            choosePresetSheetItem(instances, 0);
            choosePresetSheetItem(presets, 0);
            [presetOperation(sheet, 5) performClick:nil];
            ASSERT_TRUE([[presetOperation(sheet, 5) title] isEqualToString:@"Confirm Delete"]);
            expectShown(sheet, "presets-delete-armed");

            choosePresetSheetItem(presets, 0);
            NSTextField* name = presetSheetControl<NSTextField>(sheet, @"Preset name");
            [name setStringValue:@"Bright"]; // the name of the preset chosen
            [[name delegate]
                performSelector:@selector(controlTextDidChange:)
                     withObject:[NSNotification
                                    notificationWithName:NSControlTextDidChangeNotification
                                                  object:name]];
            [presetOperation(sheet, 3) performClick:nil];
            ASSERT_TRUE([[presetOperation(sheet, 3) title] isEqualToString:@"Confirm Replace"]);
            expectShown(sheet, "presets-save-as-armed");

            // Vocals' Gain does not resolve on Guitar: two of Bright's targets are offered there.
            scene.host.fxInstance("F2").parameterIdents[3] = "ghost";
            choosePresetSheetItem(instances, 1);
            choosePresetSheetItem(presets, 0);
            [presetOperation(sheet, 1) performClick:nil];
            ASSERT_FALSE([presetOperation(sheet, 2) isHidden]);
            expectShown(sheet, "presets-compatible-offered");
            [owner endSheet:sheet];
            spin(0.1);
        }
        {
            fixture::PresetPanelScene recovery;
            recovery.writePreset("bright.json", fixture::eqPreset());
            recovery.open();
            recovery.enterPresetRecovery();
            NSWindow* sheet = showSheet(recovery);
            ASSERT_NE(sheet, nil);
            ASSERT_FALSE([presetOperation(sheet, 6) isHidden]);
            expectShown(sheet, "presets-recovery");
            [presetOperation(sheet, 7) performClick:nil];
            ASSERT_TRUE([[presetOperation(sheet, 7) title] isEqualToString:@"Confirm Accept"]);
            expectShown(sheet, "presets-recovery-armed");
            [owner endSheet:sheet];
            spin(0.1);
        }
    }
}

} // namespace
} // namespace tonvik::mac::test
