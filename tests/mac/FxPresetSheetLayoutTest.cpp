// The presets sheet's frames: at 720 its own layout, point for point; narrower, every shown
// control inside the sheet and clear of the others, in each form the sheet takes.

#include "mac/logic/FxPresetSheetLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik::mac {
namespace {

using Buttons = std::array<FxPresetSheetButton, kFxPresetOperationCount>;

// Text about as wide as the system font's: 0.55 of the size per character, bold a tenth wider.
double regularWidth(const std::string& text, double size) {
    // A fixed formula in place of a real font keeps the expected frames the same on every machine.
    // "Confirm Delete", 14 characters at 13 points, comes to 0.55 * 13 * 14 = 100.1.
    return 0.55 * size * static_cast<double>(text.size());
}
double boldWidth(const std::string& text, double size) {
    return 1.1 * regularWidth(text, size);
}

// The buttons with those tags shown, by their first titles or the armed ones.
Buttons shown(const std::vector<int>& tags, bool armed = false) {
    // All the buttons are filled in, hidden ones included, because the layout takes the whole
    // array and reads from the hidden flags which buttons need room.
    Buttons buttons;
    for (int tag = 1; tag <= kFxPresetOperationCount; ++tag) {
        // Tags count from 1 and the array from 0, so the button with tag 3 is at index 2. The
        // tests below index the frames in the same way.
        FxPresetSheetButton& button = buttons[static_cast<std::size_t>(tag - 1)];
        button = fxPresetOperationButton(tag);
        button.hidden = std::find(tags.begin(), tags.end(), tag) == tags.end();
    }
    if (armed) {
        // Indices 2, 4 and 6 are tags 3, 5 and 7, the operations that ask for a second press. The
        // titles change even on hidden buttons, so one flag serves both the ordinary and the
        // recovery form.
        buttons[2].title = "Confirm Replace";
        buttons[4].title = "Confirm Delete";
        buttons[6].title = "Confirm Accept";
    }
    return buttons;
}

// One state of the sheet to lay out. The name only goes into failure messages; the buttons and the
// compact flag are what the layout receives.
struct Form {
    const char* name;
    Buttons buttons;
    bool compact;
};

// The order matters: the test at the sheet's own width picks entries 0, 1, 2 and 4 by index, so a
// new form belongs at the end. Only the first form is compact.
std::vector<Form> forms() {
    return {{"nothing chosen", shown({}), true},
            {"a preset chosen", shown({1, 3, 4, 5}), false},
            {"its compatible targets offered", shown({1, 2, 3, 4, 5}), false},
            {"armed", shown({1, 2, 3, 4, 5}, true), false},
            {"recovery", shown({6, 7}), false},
            {"recovery armed", shown({6, 7}, true), false}};
}

FxPresetSheetFrames framesAt(double width, const Form& form, double density = 0) {
    return fxPresetSheetFrames(width, form.compact, form.buttons, density, regularWidth, boldWidth);
}

// Frames are measured from the sheet's bottom left corner: the bottom row lies at y 17, and the
// instance label at 348 ends at 368, 22 points below the top of a sheet 390 high.
TEST(FxPresetSheetLayout, AtItsOwnWidthEveryControlIsWhereItsLayoutPutsIt) {
    const Form offered = forms()[2];
    const FxPresetSheetFrames frames = framesAt(720, offered);
    EXPECT_EQ(frames.width, 720);
    EXPECT_EQ(frames.height, 390);
    // Each pair holds the computed frame and the expected one. The comparison is exact, and the
    // index printed on failure counts through this list.
    const std::vector<std::pair<DrawRect, DrawRect>> expected = {
        {frames.instanceLabel, {16, 348, 688, 20}}, {frames.instances, {16, 320, 688, 26}},
        {frames.presetLabel, {16, 287, 334, 20}},   {frames.nameLabel, {370, 287, 334, 20}},
        {frames.presets, {16, 259, 334, 26}},       {frames.name, {370, 259, 334, 24}},
        {frames.membersLabel, {16, 230, 688, 20}},  {frames.members, {16, 149, 688, 78}},
        {frames.status, {16, 95, 688, 50}},         {frames.operations[0], {16, 61, 112, 28}},
        {frames.operations[1], {132, 61, 180, 28}}, {frames.operations[2], {604, 61, 100, 28}},
        {frames.operations[3], {316, 61, 92, 28}},  {frames.operations[4], {412, 61, 92, 28}},
        {frames.refresh, {516, 17, 92, 28}},        {frames.close, {612, 17, 92, 28}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, expected[i].second) << i;
    }
    // Without the compatible targets Rename and Delete move up beside Load; the short form
    // drops the status and its 50 points; recovery's two buttons sit at the bottom left.
    const FxPresetSheetFrames chosen = framesAt(720, forms()[1]);
    // Load ends at 16 + 112 = 128, so after a gap of 4 the next button starts at 132. Rename is 92
    // wide, which puts Delete at 228. With the compatible targets shown, their 180 points push
    // Rename to 316.
    EXPECT_EQ(chosen.operations[3], (DrawRect{132, 61, 92, 28}));
    EXPECT_EQ(chosen.operations[4], (DrawRect{228, 61, 92, 28}));
    const FxPresetSheetFrames compact = framesAt(720, forms()[0]);
    EXPECT_EQ(compact.height, 340);
    // In the short form everything above the status comes down by its 50 points: the instances
    // from 320 to 270, the members from 149 to 99.
    EXPECT_EQ(compact.instances, (DrawRect{16, 270, 688, 26}));
    EXPECT_EQ(compact.members, (DrawRect{16, 99, 688, 78}));
    const FxPresetSheetFrames recovery = framesAt(720, forms()[4]);
    EXPECT_EQ(recovery.operations[5], (DrawRect{16, 17, 120, 28}));
    EXPECT_EQ(recovery.operations[6], (DrawRect{140, 17, 174, 28}));
    EXPECT_EQ(recovery.height, 390);
}

// The comparisons are strict, so frames that merely share an edge do not overlap: one ending at x
// 128 and another starting at 128 are apart.
bool overlap(const DrawRect& a, const DrawRect& b) {
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

// Buttons side by side keep the sheet's gap of 4 points between them.
DrawRect withGap(const DrawRect& button) {
    // Only x and width grow. Buttons in rows above one another are held to not overlapping, with
    // no extra distance asked between the rows.
    return {button.x - 1.99, button.y, button.width + 3.98, button.height};
}

// Lays out six forms at three densities and 199 widths, 3582 sheets in all. The checks are
// EXPECTs, so one run reports each failing combination, and the message names its form, width and
// density.
TEST(FxPresetSheetLayout, NarrowerEveryShownControlStaysInsideAndApart) {
    for (const Form& form : forms()) {
        for (const double density : {0.0, 2.0, 3.5}) {
            for (double width = 364; width <= 760; width += 2) {
                const FxPresetSheetFrames frames = framesAt(width, form, density);
                // Buttons are kept apart from the other controls at first, because the stricter
                // check with the sideways gap applies only between two buttons.
                std::vector<std::pair<std::string, DrawRect>> buttons = {
                    {"refresh", frames.refresh}, {"close", frames.close}};
                std::vector<std::pair<std::string, DrawRect>> controls = {
                    {"instance label", frames.instanceLabel}, {"instances", frames.instances},
                    {"preset label", frames.presetLabel},     {"presets", frames.presets},
                    {"name label", frames.nameLabel},         {"name", frames.name},
                    {"members label", frames.membersLabel},   {"members", frames.members}};
                // The short form shows no status, so its frame is left out of the checks.
                if (!form.compact) {
                    controls.emplace_back("status", frames.status);
                }
                // Hidden buttons are skipped: their frames may coincide with those of shown ones,
                // as nobody sees them.
                for (const FxPresetSheetButton& button : form.buttons) {
                    if (!button.hidden) {
                        const DrawRect frame =
                            frames.operations[static_cast<std::size_t>(button.tag - 1)];
                        buttons.emplace_back(button.title, frame);
                        // Set as large as its neighbours, never squeezed to fit a row.
                        EXPECT_EQ(fittedFxPresetFontSize(button.title, frame.width, density,
                                                         regularWidth),
                                  13 + density)
                            << button.title << " at " << width;
                    }
                }
                const std::string where = std::string(form.name) + " at " + std::to_string(width) +
                                          ", density " + std::to_string(density);
                // The sheet follows the offered width up to 720 and stays there, so 760 still
                // gives 720. The sweep runs past 720 to cover that limit.
                EXPECT_EQ(frames.width, std::min(width, 720.0)) << where;
                for (std::size_t i = 0; i < buttons.size(); ++i) {
                    for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                        EXPECT_FALSE(overlap(withGap(buttons[i].second), buttons[j].second))
                            << buttons[i].first << " and " << buttons[j].first << ", " << where;
                    }
                }
                // The buttons join the list only now, after their own pairwise check, so that they
                // are also compared with the labels, lists and fields.
                controls.insert(controls.end(), buttons.begin(), buttons.end());
                for (std::size_t i = 0; i < controls.size(); ++i) {
                    const DrawRect& a = controls[i].second;
                    // The margins are 16 points at the left and right, 17 at the bottom and 19 at
                    // the top. At a width of 364 a control must therefore lie between x 16 and
                    // 348.
                    EXPECT_TRUE(a.x >= 16 && a.maxX() <= frames.width - 16 && a.y >= 17 &&
                                a.maxY() <= frames.height - 19)
                        << controls[i].first << " leaves the sheet, " << where;
                    // Starting at i + 1 takes each pair once and never compares a control with
                    // itself, which would always count as an overlap.
                    for (std::size_t j = i + 1; j < controls.size(); ++j) {
                        EXPECT_FALSE(overlap(a, controls[j].second))
                            << controls[i].first << " and " << controls[j].first << ", " << where;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace tonvik::mac
