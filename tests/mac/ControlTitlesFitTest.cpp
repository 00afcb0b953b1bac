// Every title and label of the panel whole on macOS's metrics, at every panel width.

#include "tests/mac/ControlTitleSweeps.h"
#include "tests/mac/MacSystemFontMetrics.h"

#include <gtest/gtest.h>

namespace tonvik::mac::test {
namespace {

bool boldStyle(const ProductFont& font) {
    return font.style != ProductFontStyle::system;
}

ProductTextExtent macMeasure(std::string_view text, const ProductFont& font, double wrapWidth) {
    const bool bold = boldStyle(font);
    if (wrapWidth <= 0) {
        return {macTextWidth(text, font.size, bold), macLineHeight(font.size)};
    }
    const WrappedText wrapped = macWrappedText(text, font.size, bold, wrapWidth);
    // A word wider than the width is kept whole here, so the widest line shows it.
    return {wrapped.widestLine, wrapped.lines * macLineHeight(font.size)};
}

TEST(ControlTitlesFit, EveryTitleOfTheProductSurfaceIsWholeAtEveryWidth) {
    const Clipped clipped = productSurfaceSweep(productFaces(), macMeasure);
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

TEST(ControlTitlesFit, EveryDecisionButtonHintAndCaptionIsWholeAtEveryWidth) {
    const Clipped clipped = decisionStripSweep(macMeasure);
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

// Every row's read-out is whole at every width, collapsed and expanded: at the narrowest widths,
// beside the suggestion button, the value beside "CURRENT" takes three lines at 11 points where
// the room under an expanded row's body holds two.
TEST(ControlTitlesFit, EveryRowReadOutIsWholeWhereValuesShareALabel) {
    fixture::PanelScene scene;
    storeCollidingValueLabels(scene);
    scene.open();
    const std::vector<TargetRowSnapshot> snapshots = scene.panel->adjustTargetRowSnapshots();
    ASSERT_EQ(snapshots.at(1).discrete->currentValue.label, "2.0 dB (0.6292137813 normalized)");
    const TextWidthMeasurer widths = [](const std::string& text, double size) {
        return macTextWidth(text, size, false);
    };
    expectReadOutsWhole(snapshots, widths);
}

// At the default width an expanded row with Vary shown read "Participatio…": its state had the
// column left of the names' proportional ones.
TEST(ControlTitlesFit, EveryRowStateIsWholeFromTheDefaultWidthUp) {
    fixture::PanelScene scene;
    scene.open();
    const TextWidthMeasurer widths = [](const std::string& text, double size) {
        return macTextWidth(text, size, false);
    };
    const Clipped clipped =
        headerStateSweep(scene.panel->adjustTargetRowSnapshots().front(), widths);
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

TEST(ControlTitlesFit, EveryPresetsSheetButtonIsWholeInEachOfItsTitles) {
    const Clipped clipped = presetsSheetButtonsCheck(macMeasure);
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

} // namespace
} // namespace tonvik::mac::test
