// The presets sheet's rules without a display: the seven buttons in each state, the status
// texts and colours, the short form, font fitting, and what disarms an armed press.

#include "tests/mac/FxPresetSheetScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

// These are button tags, and performOperation, pendingAction and button all use the same numbers.
// A pending action of 0 means that nothing is armed, so no operation may take that tag.
constexpr int kLoad = 1;
constexpr int kSaveAs = 3;
constexpr int kDelete = 5;
constexpr int kAccept = 7;

// A button as "title|shown|on@x" ("hidden", "off" for the others).
std::string describe(const FxPresetSheetButton& button) {
    // The cast drops any fraction of x, which keeps the expected texts short: a shown, enabled
    // Save As at 604 reads "Save As|shown|on@604".
    return button.title + (button.hidden ? "|hidden|" : "|shown|") +
           (button.enabled ? "on@" : "off@") + std::to_string(static_cast<int>(button.frame.x));
}

// Hidden buttons are listed too, so an expected list has seven entries in the model's own order,
// and a button that wrongly appears changes the result.
std::vector<std::string> describeAll(const FxPresetSheetModel& sheet) {
    std::vector<std::string> all;
    for (const FxPresetSheetButton& button : sheet.buttons()) {
        all.push_back(describe(button));
    }
    return all;
}

// Vocals' Gain no longer resolves on Guitar: a full load of Bright there is refused and two of
// its three targets are offered.
void offerSubsetOnGuitar(FxPresetSheetScene& scene) {
    scene.chooseInstance("2 -- Guitar");
    scene.choosePreset("Bright");
    // The parameter is renamed on F2 alone and before Load is pressed, since it is that press
    // which finds the missing target and makes the offer. Without the rename this helper would not
    // reach the partial state.
    scene.host.fxInstance("F2").parameterIdents[3] = "ghost";
    scene.sheet->performOperation(kLoad);
}

// Each case drives a new scene into one state through the sheet's own entry points, then compares
// all seven buttons and the status tone at once.
TEST(FxPresetSheetModel, TheButtonsFollowTheSelectionRecoveryAndTheArmedOperation) {
    struct Case {
        const char* label;
        std::function<void(FxPresetSheetScene&)> reach;
        std::vector<std::string> buttons;
        FxPresetStatusTone tone;
    };
    const auto vocalsBright = [](FxPresetSheetScene& scene) {
        scene.chooseInstance("1 -- Vocals");
        scene.choosePreset("Bright");
    };
    // Recovery is entered on the scene, behind the sheet's back; the refresh that follows is what
    // brings the sheet up to date. The two calls must stay in this order.
    const auto recovery = [](FxPresetSheetScene& scene) {
        scene.enterPresetRecovery();
        scene.sheet->refreshClicked();
    };
    // The two recovery buttons, tags 6 and 7, as they stand in each state outside recovery.
    const std::vector<std::string> hiddenSix = {"Retry Restore|hidden|off@16",
                                                "Accept Current State|hidden|off@140"};
    // Takes its list by value and appends the two recovery entries, so a case spells out only the
    // five ordinary buttons.
    const auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), hiddenSix.begin(), hiddenSix.end());
        return first;
    };
    // The x of Rename and Delete depends on whether the compatible targets are shown: 132 and 228
    // without them, 316 and 412 with them. A hidden Load Compatible Targets keeps its x of 132,
    // the same as Rename's then.
    const std::vector<Case> cases = {
        {"no instance", [](FxPresetSheetScene&) {},
         with({"Load Preset|hidden|off@16", "Load Compatible Targets|hidden|off@132",
               "Save As|hidden|off@604", "Rename|hidden|off@132", "Delete|hidden|off@228"}),
         FxPresetStatusTone::ordinary},
        {"an instance without default rows",
         [](FxPresetSheetScene& scene) { scene.chooseInstance("2 -- Guitar"); },
         with({"Load Preset|hidden|off@16", "Load Compatible Targets|hidden|off@132",
               "Save As|shown|off@604", "Rename|hidden|off@132", "Delete|hidden|off@228"}),
         FxPresetStatusTone::ordinary},
        {"a preset selected", vocalsBright,
         with({"Load Preset|shown|on@16", "Load Compatible Targets|hidden|off@132",
               "Save As|shown|on@604", "Rename|shown|off@132", "Delete|shown|on@228"}),
         FxPresetStatusTone::ordinary},
        {"the subset ready", offerSubsetOnGuitar,
         with({"Load Preset|shown|on@16", "Load Compatible Targets|shown|on@132",
               "Save As|shown|off@604", "Rename|shown|off@316", "Delete|shown|on@412"}),
         FxPresetStatusTone::ordinary},
        {"recovery",
         recovery,
         {"Load Preset|hidden|off@16", "Load Compatible Targets|hidden|off@132",
          "Save As|hidden|off@604", "Rename|hidden|off@132", "Delete|hidden|off@228",
          "Retry Restore|shown|on@16", "Accept Current State|shown|on@140"},
         FxPresetStatusTone::fault},
        {"armed 3",
         [&](FxPresetSheetScene& scene) {
             // The typed name belongs to an existing preset, so Save As arms a replace instead of
             // saving. The name also enables Rename, which is off in the cases where a preset is
             // selected and nothing is typed.
             vocalsBright(scene);
             scene.sheet->nameTextChanged("Bright");
             scene.sheet->performOperation(kSaveAs);
         },
         with({"Load Preset|shown|on@16", "Load Compatible Targets|hidden|off@132",
               "Confirm Replace|shown|on@604", "Rename|shown|on@132", "Delete|shown|on@228"}),
         FxPresetStatusTone::armed},
        {"armed 5",
         [&](FxPresetSheetScene& scene) {
             // Delete needs no typed name, so Rename stays off here, and only the title of the
             // pressed button changes.
             vocalsBright(scene);
             scene.sheet->performOperation(kDelete);
         },
         with({"Load Preset|shown|on@16", "Load Compatible Targets|hidden|off@132",
               "Save As|shown|on@604", "Rename|shown|off@132", "Confirm Delete|shown|on@228"}),
         FxPresetStatusTone::armed},
        {"armed 7",
         [&](FxPresetSheetScene& scene) {
             // Arming Accept changes its title but not the tone: during recovery the fault colour
             // wins over the armed one.
             recovery(scene);
             scene.sheet->performOperation(kAccept);
         },
         {"Load Preset|hidden|off@16", "Load Compatible Targets|hidden|off@132",
          "Save As|hidden|off@604", "Rename|hidden|off@132", "Delete|hidden|off@228",
          "Retry Restore|shown|on@16", "Confirm Accept|shown|on@140"},
         FxPresetStatusTone::fault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A scene for each case keeps armed presses, renamed parameters and recovery from leaking
        // into the next one.
        FxPresetSheetScene scene;
        c.reach(scene);
        EXPECT_EQ(describeAll(*scene.sheet), c.buttons);
        EXPECT_EQ(scene.sheet->statusTone(), c.tone);
    }
}

// Normally a tone has a fixed colour and no system colour. With increased contrast it names a
// system colour instead, and then only that name is compared, not the fixed components.
TEST(FxPresetSheetModel, TheStatusColoursAndTheirSystemColoursWithIncreaseContrast) {
    using System = FxPresetStatusColor::System;
    struct Case {
        FxPresetStatusTone tone;
        FxPresetStatusColor normal;
        System contrast;
    };
    const std::vector<Case> cases = {
        {FxPresetStatusTone::fault, {System::none, DrawColor::rgb(246, 141, 141)}, System::red},
        {FxPresetStatusTone::armed, {System::none, DrawColor::rgb(237, 190, 120)}, System::orange},
        {FxPresetStatusTone::ordinary,
         {System::none, DrawColor::rgb(211, 223, 231)},
         System::label},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fxPresetStatusColor(c.tone, false), c.normal);
        EXPECT_EQ(fxPresetStatusColor(c.tone, true).system, c.contrast);
    }
}

// The sheet's height follows from whether there is a status to show. The short form is 50 points
// lower, 340 against 390, and a control at 320 moves down to 270 with it.
TEST(FxPresetSheetModel, TheSheetIsShortWhileThereIsNothingToReport) {
    FxPresetSheetScene scene;
    FxPresetSheetModel& sheet = *scene.sheet;
    EXPECT_TRUE(sheet.compact());
    EXPECT_EQ(fxPresetSheetHeight(sheet.compact()), 340);
    EXPECT_EQ(fxPresetTopControlY(320, sheet.compact()), 270);
    scene.chooseInstance("1 -- Vocals");
    scene.choosePreset("Bright");
    // One press arms Delete and so gives the sheet something to report, which is enough to bring
    // the status area back. Nothing is deleted yet.
    sheet.performOperation(kDelete);
    EXPECT_FALSE(sheet.compact());
    EXPECT_EQ(fxPresetSheetHeight(sheet.compact()), 390);
    EXPECT_EQ(fxPresetTopControlY(320, sheet.compact()), 320);
    // Any edit of the name disarms and clears the status text, and with the text gone the sheet is
    // short again.
    sheet.nameTextChanged("x");
    EXPECT_TRUE(sheet.statusText().empty());
    EXPECT_TRUE(sheet.compact());
    // Library faults are listed by file name on every refresh and keep the status area.
    fixture::PresetFolderTest::write(scene.folder() / "broken.json", "{");
    // The unreadable file was written straight into the folder, so the sheet learns of it only by
    // this refresh.
    sheet.refreshClicked();
    EXPECT_FALSE(sheet.compact());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the file name. The wording after it is left open.
    EXPECT_EQ(sheet.statusText().rfind("broken.json: ", 0), 0u) << sheet.statusText();
    EXPECT_EQ(sheet.statusTone(), FxPresetStatusTone::fault);
}

// The search starts at 13 plus the density and takes off half a point until the text fits,
// stopping at 11 even when it does not. The text may use the button's width less 12 points, so 112
// leaves 100, and a text of exactly 100 still fits.
TEST(FxPresetSheetModel, FontsStepDownByHalfPointsToNoLessThanEleven) {
    // Each character is as wide as 0.5 of the point size.
    const TextWidthMeasurer measure = [](const std::string& text, double size) {
        return static_cast<double>(text.size()) * size * 0.5;
    };
    struct Case {
        std::size_t characters;
        double width;
        double density;
        double size;
    };
    const std::vector<Case> cases = {
        {10, 112, 0, 13},     // 65 fits in 100
        {10, 112, 3.5, 16.5}, // 82.5 fits
        {16, 112, 0, 12.5},   // 104 > 100, 100 fits
        {16, 112, 2, 12.5},   // from 15 down five steps
        {40, 112, 3.5, 11},   // never fits: the floor
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            fittedFxPresetFontSize(std::string(c.characters, 'x'), c.width, c.density, measure),
            c.size)
            << c.characters << " at " << c.density;
    }
}

// An armed title is longer than the one it replaces, so the button grows instead of the font
// shrinking. "Confirm Replace" has 15 characters: at density 3.5 it measures 15 * 16.5 * 0.5 =
// 123.75 and needs 12 points more, a button of at least 135.75.
TEST(FxPresetSheetModel, AnArmedTitleIsSetAsLargeAsTheSheetsOtherTitles) {
    // Each character is as wide as 0.5 of the point size.
    const TextWidthMeasurer measure = [](const std::string& text, double size) {
        return static_cast<double>(text.size()) * size * 0.5;
    };
    struct Case {
        int tag;
        const char* armed;
    };
    for (const double density : {0.0, 2.0, 3.5}) {
        for (const Case& c :
             {Case{3, "Confirm Replace"}, Case{5, "Confirm Delete"}, Case{7, "Confirm Accept"}}) {
            SCOPED_TRACE(std::string(c.armed) + " at " + std::to_string(density));
            FxPresetSheetButton button = fxPresetOperationButton(c.tag);
            // Copied before the title changes, to compare the widened frame with the button's
            // ordinary place.
            const DrawRect disarmed = button.frame;
            button.title = c.armed;
            const DrawRect frame = fxPresetOperationFrame(button, density, measure);
            EXPECT_EQ(fittedFxPresetFontSize(c.armed, frame.width, density, measure), 13 + density);
            // Save As keeps the sheet's right margin; the others their place in the row.
            EXPECT_EQ(c.tag == 3 ? frame.maxX() : frame.x,
                      c.tag == 3 ? disarmed.maxX() : disarmed.x);
            // The frame may only grow: a title that already has room, or a low density, must not
            // make the button narrower than it was.
            EXPECT_GE(frame.width, disarmed.width);
        }
    }
}

// Follows Save As through its three outcomes on one scene: refused without a name, armed and then
// replaced for a name in the library, and saved by a single press for a new name.
TEST(FxPresetSheetModel, SaveAsNeedsANameAndReplacesAnExistingOneOnTheSecondPress) {
    FxPresetSheetScene scene;
    FxPresetSheetModel& sheet = *scene.sheet;
    scene.chooseInstance("1 -- Vocals");
    sheet.performOperation(kSaveAs);
    EXPECT_EQ(sheet.statusText(), "Enter a preset name.");
    EXPECT_EQ(scene.panel->fxTargetPresetScan().entries.size(), 1u);

    // The file's bytes are kept so that the test can tell an armed press, which must leave them
    // alone, from the confirmed one, which must change them.
    const std::string before = scene.bytesOf("bright.json");
    sheet.nameTextChanged("Bright");
    sheet.performOperation(kSaveAs);
    EXPECT_EQ(sheet.statusText(), "A preset with this name exists. Press Save As again to replace "
                                  "its complete processor and eligible-target snapshot.");
    EXPECT_EQ(scene.bytesOf("bright.json"), before);
    // Typing the name of a preset does not select it, and neither does arming the replace. The
    // selection appears only once the preset has been written.
    EXPECT_EQ(scene.selectedPresetTitle(), "");
    sheet.performOperation(kSaveAs);
    EXPECT_EQ(sheet.statusText(), "FX Target Preset replaced");
    EXPECT_NE(scene.bytesOf("bright.json"), before);
    // The new title shows that the content was replaced: the fixture's preset had three targets,
    // and the snapshot of Vocals has two.
    EXPECT_EQ(scene.selectedPresetTitle(), "Bright \u2014 Channel EQ (2 targets)");

    // A new name saves at once and is selected afterwards.
    sheet.nameTextChanged("Warm");
    sheet.performOperation(kSaveAs);
    EXPECT_EQ(sheet.statusText(), "FX Target Preset saved");
    EXPECT_EQ(scene.selectedPresetTitle(), "Warm \u2014 Channel EQ (2 targets)");
}

// The lists fill step by step: the instances are there from the start, while presets and members
// wait for an instance to be chosen.
TEST(FxPresetSheetModel, TheListsTitleInstancesWithTheirSlotAndMembersWithTheirLabels) {
    FxPresetSheetScene scene;
    FxPresetSheetModel& sheet = *scene.sheet;
    ASSERT_EQ(sheet.instanceItems().size(), 2u);
    EXPECT_EQ(sheet.instanceItems()[0].title, "1 -- Vocals -- Channel EQ [FX 1]");
    EXPECT_EQ(sheet.instanceItems()[1].title, "2 -- Guitar -- Channel EQ [FX 1]");
    EXPECT_TRUE(sheet.presetItems().empty());
    EXPECT_EQ(sheet.membersText(), "No eligible targets for this FX instance.");
    // The setup control is hidden while no instance is chosen and appears for Guitar, which has no
    // stored targets. The members text is the same in both states, so it cannot tell them apart.
    EXPECT_TRUE(sheet.setupHidden());
    scene.chooseInstance("2 -- Guitar");
    EXPECT_EQ(sheet.membersText(), "No eligible targets for this FX instance.");
    EXPECT_FALSE(sheet.setupHidden());
    scene.chooseInstance("1 -- Vocals");
    // One row label per line, joined by a line break with none after the last.
    EXPECT_EQ(sheet.membersText(), scene.panel->fxTargetPresetTargetRowLabel(0) + "\n" +
                                       scene.panel->fxTargetPresetTargetRowLabel(1));
    ASSERT_EQ(sheet.presetItems().size(), 1u);
}

// Only the end of the status is compared, as the text before it gives the reason for the refused
// load and may vary.
TEST(FxPresetSheetModel, APartlyCompatiblePresetOffersItsCompatibleTargets) {
    FxPresetSheetScene scene;
    offerSubsetOnGuitar(scene);
    const std::string& status = scene.sheet->statusText();
    const std::string tail =
        "\n2 of 3 preset targets are compatible; unavailable targets will be skipped.";
    // This must stop the test when the status is too short: the unsigned subtraction below would
    // wrap round, and substr would throw for a start past the end.
    ASSERT_GE(status.size(), tail.size());
    EXPECT_EQ(status.substr(status.size() - tail.size()), tail) << status;
    EXPECT_EQ(scene.sheet->compatibleMemberRows().size(), 2u);
    // The compatible targets load on their own and the sheet closes.
    EXPECT_TRUE(scene.sheet->performOperation(2));
    EXPECT_EQ(scene.panel->fxTargetPresetStatus(), "FX Target Preset loaded");
}

// Checks the text builder directly, without a scene. The given headline takes the first line; the
// targets follow in their given order, each with its policy in words and a semicolon after it, and
// the request to press Load again ends the text.
TEST(FxPresetSheetModel, ALoadAwaitingItsReviewListsTheAutomatedTargets) {
    const std::vector<FxPresetAutomationReview> review = {
        {"Gain", "", AutomationTargetPolicy::excludeAutomated},
        {"Mode", "", AutomationTargetPolicy::writeListenWindow},
        {"Wet", "", AutomationTargetPolicy::replaceAutomation},
    };
    EXPECT_EQ(fxPresetLoadReviewText("Automation review required", review),
              "Automation review required\nAutomated targets: "
              "Gain \u2014 Exclude Automated Target; Mode \u2014 Write Listen Window Automation; "
              "Wet \u2014 Replace Target Automation; Preset loading will not create, replace, or "
              "delete automation points. Press Load again to confirm.");
}

// Choosing the same instance or the same preset again disarms as well; the value need not change.
// Choosing an instance and refreshing also drop the selected preset, while the other two changes
// keep it.
TEST(FxPresetSheetModel, EitherPopUpTheNameAndRefreshDisarm) {
    struct Case {
        const char* label;
        std::function<void(FxPresetSheetScene&)> change;
        bool presetStaysSelected;
    };
    const std::vector<Case> cases = {
        {"instance", [](FxPresetSheetScene& s) { s.chooseInstance("1 -- Vocals"); }, false},
        {"preset", [](FxPresetSheetScene& s) { s.choosePreset("Bright"); }, true},
        {"name", [](FxPresetSheetScene& s) { s.sheet->nameTextChanged("B"); }, true},
        {"refresh", [](FxPresetSheetScene& s) { s.sheet->refreshClicked(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FxPresetSheetScene scene;
        scene.chooseInstance("1 -- Vocals");
        scene.choosePreset("Bright");
        scene.sheet->performOperation(kDelete);
        // Without an armed Delete the checks after the change would pass for nothing, so the case
        // stops here if arming failed.
        ASSERT_EQ(scene.sheet->pendingAction(), kDelete);
        c.change(scene);
        EXPECT_EQ(scene.sheet->pendingAction(), 0);
        EXPECT_EQ(scene.sheet->button(kDelete).title, "Delete");
        EXPECT_EQ(scene.sheet->selectedPreset().has_value(), c.presetStaysSelected);
        // A press now only arms again: the preset stays.
        scene.sheet->performOperation(kDelete);
        // Had the first press stayed armed, the one above would have counted as its confirmation
        // and removed the file.
        EXPECT_TRUE(std::filesystem::exists(scene.folder() / "bright.json"));
    }
}

} // namespace
} // namespace tonvik::mac::test
