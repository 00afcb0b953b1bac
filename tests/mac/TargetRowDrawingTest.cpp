// What the rows view paints: only rows in the dirty rectangle, the read-out captions, the
// pills the snapshot still has, the state line, the ghost buttons and the wave's bytes.

#include "mac/logic/TargetRowDrawing.h"
#include "mac/logic/PanelPalette.h"
#include "mac/logic/TargetRowHeaderTexts.h"
#include "mac/logic/TargetRowReadOut.h"
#include "rows/TargetRowReadOnlyField.h"
#include "tests/mac/DrawListMatchers.h"
#include "tests/mac/MacSystemFontMetrics.h"
#include "tests/mac/TargetRowsScene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tonvik::mac::test {
namespace {

using fixture::PanelScene;

// Shared by the tests below and built with macTextWidth, the same measure the read-out tests pass
// in. The unnamed namespace lets another test file define its own fonts, at another size, under
// the same name.
const TargetRowFonts fonts = targetRowFonts(
    800, 600, [](const std::string& text, double size) { return macTextWidth(text, size, false); });

// Gives the texts in the order they were drawn, so a test can tell the first text of a row from
// the later ones.
std::vector<std::string> texts(const DrawList& list) {
    std::vector<std::string> found;
    for (const DrawText& text : commandsOf<DrawText>(list)) {
        found.push_back(text.text);
    }
    return found;
}

TEST(TargetRowDrawing, OnlyRowsThatMeetTheDirtyRectangleArePainted) {
    TargetRowsScene scene;
    const auto& rows = scene.state.rows;
    ASSERT_EQ(rows.size(), 2u);
    // The probes below are placed from the second row's own bounds, so they keep working when row
    // heights change.
    const TargetRowRect second = rows[1].bounds;
    const auto paint = [&](DrawRect dirty) {
        return targetRowsPaint(scene.state.snapshots, rows, dirty, fonts).size();
    };
    EXPECT_EQ(paint({0, 0, 800, 2000}), 2u);
    // A strip five points high that starts one point inside the second row reaches no other row.
    EXPECT_EQ(paint({0, second.y + 1, 800, 5}), 1u);
    // This rectangle starts 20 points below the end of the last row, so the result is an empty
    // list.
    EXPECT_EQ(paint({0, second.y + second.height + 20, 800, 100}), 0u);
    // The result has one entry for each painted row, not for each row of the scene: entry 0 here
    // is row 1. A caller must not index it by row number once the dirty rectangle leaves rows out.
    const auto only =
        targetRowsPaint(scene.state.snapshots, rows, {0, second.y + 1, 800, 5}, fonts);
    EXPECT_EQ(texts(only[0].content)[0], scene.state.snapshots[1].primaryLabel);
}

TEST(TargetRowDrawing, ACurrentCaptionIsGreenOnlyInCapitals) {
    // The same word in two spellings: only the one in capitals is green, so the colour test must
    // not ignore case.
    for (const auto& [caption, color] :
         {std::pair{"CURRENT", palette::green}, std::pair{"Current", palette::dimText}}) {
        const std::string label = caption;
        SCOPED_TRACE(label);
        // A new scene for each spelling keeps the field written into the geometry from reaching
        // the next pass.
        TargetRowsScene scene;
        TargetRowReadOnlyFieldGeometry field{
            {600, 50, 100, 20}, label, "0.5", {602, 52, 40, 16}, {650, 52, 40, 16}};
        // The field goes into the row's geometry and not its snapshot, because that is where the
        // painter takes the caption and the value from.
        scene.state.rows[1].discrete->readOnlyField = field;
        const auto paints =
            targetRowsPaint(scene.state.snapshots, scene.state.rows, {0, 0, 800, 2000}, fonts);
        const auto drawn = commandsOf<DrawText>(paints[1].content);
        // The row draws other texts too, so the caption is looked up by its words. The value has
        // to be the very next text, and its colour stays the same whichever colour the caption
        // gets.
        const auto found = std::find_if(drawn.begin(), drawn.end(),
                                        [&](const DrawText& t) { return t.text == label; });
        ASSERT_NE(found, drawn.end());
        EXPECT_EQ(found->color, color);
        EXPECT_EQ(std::next(found)->text, "0.5");
        EXPECT_EQ(std::next(found)->color, DrawColor::rgb(123, 189, 232));
    }
}

// A value too long for its line even at 11 points wraps by words after its caption, every word
// drawn once and the box around its lines, inside the room; a short one keeps the slot.
TEST(TargetRowDrawing, AReadOutTooLongForItsLineWrapsInsideTheRowsRoom) {
    const TextWidthMeasurer widths = [](const std::string& text, double size) {
        return macTextWidth(text, size, false);
    };
    // The slot runs from 138 to 164 and the room below from 125 to 170, so a wrapped box may grow
    // by 13 points upwards and 6 downwards.
    const TargetRowRect slot{200, 138, 116, 26}; // a collapsed row's at the top 100
    const ReadOutRoom room{125, 170};
    struct Case {
        std::string caption;
        std::string value;
        std::size_t lines;
    };
    // The third member counts value lines only. The long value needs three with or without a
    // caption, since the caption has a line of its own that the loop leaves out.
    for (const Case& c : {Case{"CURRENT", "2.0 dB (0.6292137813 normalized)", 3},
                          Case{"", "2.0 dB (0.6292137813 normalized)", 3},
                          Case{"CURRENT", "2.0 dB", 1}, Case{"", "-12.25 dB", 1}}) {
        SCOPED_TRACE(c.caption + " " + c.value);
        const ReadOutLook look = targetRowReadOutLook(
            targetRowReadOnlyField(slot, c.caption, c.value), 12, room, widths);
        std::string value;
        std::size_t lines = 0;
        for (const ReadOutLine& line : look.lines) {
            EXPECT_FALSE(line.cut);
            // Caption and value may have different sizes, so each line is measured at the size it
            // is drawn in. The 1e-9 here and below absorbs floating-point rounding.
            EXPECT_LE(widths(line.text, line.caption ? look.captionSize : look.valueSize),
                      line.rect.width + 1e-9);
            EXPECT_GE(line.rect.y, look.rect.y);
            EXPECT_LE(line.rect.maxY(), look.rect.maxY() + 1e-9);
            if (line.caption) {
                EXPECT_EQ(line.text, c.caption);
                continue;
            }
            // Joining the value's lines with single spaces must give back the input exactly, which
            // shows that no word was lost, repeated or moved.
            value += (value.empty() ? "" : " ") + line.text;
            ++lines;
        }
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(lines, c.lines);
        EXPECT_GE(look.rect.y, room.top);
        EXPECT_LE(look.rect.maxY(), room.bottom + 1e-9);
        // A value that fits on one line must leave the box exactly on the slot, without any
        // tolerance.
        if (c.lines == 1) {
            EXPECT_EQ(look.rect, (DrawRect{slot.x, slot.y, slot.width, slot.height}));
        }
    }
}

// What the room cannot hold is cut on its last line, never dropped.
TEST(TargetRowDrawing, AReadOutTheRoomCannotHoldIsCutOnItsLastLine) {
    const TextWidthMeasurer widths = [](const std::string& text, double size) {
        return macTextWidth(text, size, false);
    };
    // The room from 130 to 166 is 36 points high, enough for two lines here. The second takes all
    // the words that are left.
    const ReadOutLook look = targetRowReadOutLook(
        targetRowReadOnlyField({200, 138, 116, 26}, "",
                               "one two three four five six seven eight nine ten eleven twelve"),
        12, {130, 166}, widths);
    ASSERT_EQ(look.lines.size(), 2u);
    EXPECT_FALSE(look.lines[0].cut);
    // The flag marks the line as too long, while its text stays complete: the two lines still join
    // to the full input. Code that reads the text must look at the flag as well.
    EXPECT_TRUE(look.lines[1].cut);
    EXPECT_EQ(look.lines[0].text + " " + look.lines[1].text,
              "one two three four five six seven eight nine ten eleven twelve");
}

// Counts filled ovals whose rectangle equals the given one exactly. Strokes, texts and other
// shapes do not count, so the result says whether a pill's body was painted at that place.
std::size_t ovalsAt(const DrawList& list, const TargetRowRect& r) {
    const DrawRect at{r.x, r.y, r.width, r.height};
    return std::count_if(list.commands().begin(), list.commands().end(), [&](const DrawCommand& c) {
        const auto* fill = std::get_if<DrawFill>(&c);
        return fill && fill->shape.kind == DrawShapeKind::oval && fill->shape.rect == at;
    });
}

TEST(TargetRowDrawing, APillTheSnapshotNoLongerHasIsSkipped) {
    TargetRowsScene scene;
    // Both places are copied before the edit, because the test still needs the one that belongs to
    // the erased pill.
    const TargetRowRect gone = scene.pill("pill-2").rect;
    const TargetRowRect kept = scene.pill("pill-3").rect;
    auto& pills = scene.state.snapshots[1].discrete->pills;
    // Only the snapshot loses pill-2; the geometry still lists three pills. This is the state
    // between a change of the data and the next layout.
    pills.erase(pills.begin() + 1);
    const auto paints =
        targetRowsPaint(scene.state.snapshots, scene.state.rows, {0, 0, 800, 2000}, fonts);
    EXPECT_EQ(ovalsAt(paints[1].content, gone), 0u);
    // After the erase pill-3 is at index 1, yet it is painted at its own place. Pairing pills by
    // position would have put an oval where pill-2 was.
    EXPECT_EQ(ovalsAt(paints[1].content, kept), 1u);
}

TEST(TargetRowDrawing, TheStateLineJoinsTheStatesOrNamesTheVariation) {
    struct Case {
        std::vector<std::string> parts;
        TargetRowVariation variation;
        const char* line;
    };
    // States win over the variation: the first case is Varying and still shows its two states. A
    // list that holds only an empty string counts as having no state, so the variation is named.
    const Case cases[] = {
        {{"Automated", "Hidden"}, TargetRowVariation::Varying, "Automated · Hidden"},
        {{}, TargetRowVariation::Varying, "Varying"},
        {{""}, TargetRowVariation::Fixed, "Fixed"},
        {{}, TargetRowVariation::BaselineOnly, "Baseline only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TargetRowSnapshot snapshot;
        snapshot.detailParts = c.parts;
        snapshot.variation = c.variation;
        EXPECT_EQ(targetRowStateLine(snapshot), c.line);
    }
}

TEST(TargetRowDrawing, AGhostButtonWithAGhostIdDrawsOnlyItsFocusFrameWhileFirstResponder) {
    const DrawRect bounds{0, 0, 16, 16};
    // The second member says that the button has a ghost id and the last that it is first
    // responder. Without focus such a button adds nothing to the list.
    EXPECT_TRUE(ghostButtonDrawList({bounds, true, 2, true, false}).empty());
    const DrawList focused = ghostButtonDrawList({bounds, true, 2, true, true});
    ASSERT_EQ(focused.commands().size(), 1u);
    // The frame is drawn one point inside the bounds.
    EXPECT_EQ(commandsOf<DrawStroke>(focused)[0].shape, DrawShape::rectangle(bounds.inset(1)));
    // Without a ghost id the number in the third member picks the picture: 3 gives the undo arrow,
    // drawn as text, and 1 the preview's circles.
    const DrawList undo = ghostButtonDrawList({{0, 0, 30, 24}, false, 3, false, false});
    EXPECT_EQ(texts(undo), std::vector<std::string>{"↶"});
    const DrawList preview = ghostButtonDrawList({{0, 0, 30, 24}, false, 1, true, false});
    const auto strokes = commandsOf<DrawStroke>(preview);
    ASSERT_EQ(strokes.size(), 3u); // separator and two dashed circles
    // Stroke 0 is the separator, so the first dashed circle is at index 1.
    EXPECT_EQ(strokes[1].dash, (std::vector<double>{2, 1}));
    EXPECT_EQ(strokes[1].color, DrawColor::rgb(123, 189, 232));
}

TEST(TargetRowDrawing, TheWavesPixelsBecomeRgbaBytesWithFullAlpha) {
    TargetOutcomeWave wave;
    wave.width = 2;
    wave.height = 1;
    // The input packs alpha, red, green and blue from the highest byte down; the output is red,
    // green, blue, alpha. The second pixel has alpha 0 and still comes out as 255, so the input's
    // alpha is dropped.
    wave.pixels = {0xFF102030u, 0x00A0B0C0u};
    EXPECT_EQ(targetOutcomeWaveRgba(wave),
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 255, 0xA0, 0xB0, 0xC0, 255}));
}

} // namespace
} // namespace tonvik::mac::test
