// Where a row's header draws its names and its state, and the tool tip that reads cut names
// whole.

#include "mac/logic/TargetRowHeaderTexts.h"
#include "rows/TargetRowLayout.h"
#include "tests/mac/MacSystemFontMetrics.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

const TargetRowFonts fonts = targetRowFonts(
    620, 586, [](const std::string& text, double size) { return macTextWidth(text, size, false); });

// Title and state compete for the width and are left to the caller. The short subtitle, the
// expanded form and the Vary control are the defaults, which a test may change afterwards.
TargetRowSnapshot expandedRow(std::string title, std::vector<std::string> state) {
    TargetRowSnapshot snapshot;
    snapshot.stableId = "row";
    snapshot.primaryLabel = std::move(title);
    snapshot.secondaryLabel = "Gain";
    snapshot.detailParts = std::move(state);
    snapshot.expanded = true;
    snapshot.varyControlShown = true;
    return snapshot;
}

// Measures with the function stored in the fonts, so expected widths and the tested layout rest on
// the same numbers.
double widthOf(const std::string& text, const DrawFont& font) {
    return fonts.fieldWidths(text, font.size);
}

// At the default width the state's own column held "Participatio…".
TEST(TargetRowHeaderTexts, TheStateTakesTheRoomItNeedsFromTheNamesBesideIt) {
    const TargetRowSnapshot snapshot = expandedRow("Vocals / Channel EQ", {"Participation Off"});
    const TargetRowGeometry row = layoutTargetRow(snapshot, 566, 8, nullptr);
    // The state must not fit its own column, otherwise the checks below would hold without any
    // room being borrowed.
    ASSERT_LT(row.detailRect.width, widthOf("Participation Off", fonts.secondary));
    const TargetRowHeaderTexts texts = targetRowHeaderTexts(snapshot, row, fonts);
    EXPECT_EQ(texts.state.text, "Participation Off");
    EXPECT_FALSE(texts.state.cut);
    EXPECT_GE(texts.state.rect.width, widthOf("Participation Off", fonts.secondary));
    // The right edge stays where the layout put it, so the state grows to the left only.
    EXPECT_EQ(texts.state.rect.maxX(), row.detailRect.x + row.detailRect.width);
    // At least 6 points stay free between a name and the state.
    EXPECT_LE(texts.subtitle.rect.maxX() + 6, texts.state.rect.x);
    // The subtitle's column is enough here, so the title keeps its rectangle untouched.
    EXPECT_EQ(texts.title.rect, (DrawRect{row.titleRect.x, row.titleRect.y, row.titleRect.width,
                                          row.titleRect.height}));
    // Where the subtitle's column is used up, the title's gives the rest.
    TargetRowSnapshot all =
        expandedRow("Vocals / Channel EQ", {"Automated", "Outside Range", "Excluded",
                                            "Participation Off", "Hidden", "Fixed"});
    all.varyControlShown = false; // an excluded row shows no Vary
    const TargetRowGeometry allRow = layoutTargetRow(all, 566, 8, nullptr);
    const TargetRowHeaderTexts allTexts = targetRowHeaderTexts(all, allRow, fonts);
    EXPECT_FALSE(allTexts.state.cut);
    // The subtitle is given up completely before the title shrinks, and the gap of 6 points is
    // then kept between title and state.
    EXPECT_EQ(allTexts.subtitle.rect.width, 0);
    EXPECT_LE(allTexts.title.rect.maxX() + 6, allTexts.state.rect.x);
    EXPECT_TRUE(allTexts.title.cut);
}

// Names and states of any length at any width: the three texts never overlap and stay inside
// the header, and a state the header can hold is whole.
TEST(TargetRowHeaderTexts, TheTextsNeverOverlapWhateverTheirLengths) {
    // The fixed seed repeats the same cases on every run with the same standard library, so the
    // trial number in a failure's trace is enough to find its case again.
    std::mt19937 random(0x7e57u);
    const auto text = [&](int most) {
        // Both ends are included, so empty names and empty states turn up among the trials.
        return std::string(std::uniform_int_distribution<int>(0, most)(random), 'W');
    };
    for (int trial = 0; trial < 2000; ++trial) {
        TargetRowSnapshot snapshot = expandedRow(text(60), {text(80)});
        snapshot.secondaryLabel = text(60);
        // The remainders by 2 and by 3 are independent: trials 0 to 3 already pair expanded and
        // collapsed with Vary shown and not shown.
        snapshot.expanded = trial % 2 == 0;
        snapshot.varyControlShown = trial % 3 != 0;
        const double width = std::uniform_real_distribution<double>(200, 1400)(random);
        const TargetRowGeometry row = layoutTargetRow(snapshot, width, 8, nullptr);
        const TargetRowHeaderTexts texts = targetRowHeaderTexts(snapshot, row, fonts);
        SCOPED_TRACE(std::to_string(trial));
        const double right = row.detailRect.x + row.detailRect.width;
        EXPECT_GE(texts.title.rect.width, 0);
        EXPECT_GE(texts.subtitle.rect.width, 0);
        // A text that was given up has width 0, and its position says nothing, so neighbours are
        // compared only when they have some width.
        if (texts.title.rect.width > 0 && texts.subtitle.rect.width > 0) {
            EXPECT_LE(texts.title.rect.maxX(), texts.subtitle.rect.x);
        }
        if (texts.subtitle.rect.width > 0) {
            EXPECT_LE(texts.subtitle.rect.maxX(), texts.state.rect.x);
        }
        // The state may take over the names' room as far as the title's left edge, but no further.
        EXPECT_GE(texts.state.rect.x, row.titleRect.x);
        EXPECT_LE(texts.state.rect.maxX(), right + 1e-9);
        // One point of slack is left at the limit. If the header offers 300 points from the
        // title's left edge to the right end, a state up to 299 points wide must be whole, even if
        // both names vanish for it.
        if (widthOf(texts.state.text, fonts.secondary) <= right - row.titleRect.x - 1) {
            EXPECT_FALSE(texts.state.cut);
        }
    }
}

TEST(TargetRowHeaderTexts, ACutNameReadsWholeInAToolTipOverTheNames) {
    const std::vector<TargetRowSnapshot> snapshots = {
        expandedRow("Vocals / Channel EQ and a long chain", {"Hidden"}),
        expandedRow("Bass", {"Hidden"})};
    std::vector<TargetRowGeometry> rows = layoutTargetRows(snapshots, 336, 8, 8, nullptr);
    const TargetRowHeaderTexts cut = targetRowHeaderTexts(snapshots[0], rows[0], fonts);
    // The tip depends on a cut name, so the narrow width of 336 has to cut this title before the
    // points below mean anything.
    ASSERT_TRUE(cut.title.cut);
    const auto tipAt = [&](double x, double y) {
        return targetRowsHeaderToolTip(snapshots, rows, fonts, {x, y});
    };
    // One height serves for all three texts; only x decides which of them the point is over.
    const double y = cut.title.rect.midY();
    EXPECT_EQ(tipAt(cut.title.rect.x + 2, y), "Vocals / Channel EQ and a long chain\nGain");
    // Pointing at the subtitle gives the same tip: both names, title first, on two lines.
    EXPECT_EQ(tipAt(cut.subtitle.rect.x + 2, y), "Vocals / Channel EQ and a long chain\nGain");
    EXPECT_EQ(tipAt(cut.state.rect.x + 2, y), std::nullopt);      // over the state
    EXPECT_EQ(tipAt(cut.title.rect.x + 2, y + 40), std::nullopt); // below the header
    const TargetRowHeaderTexts whole = targetRowHeaderTexts(snapshots[1], rows[1], fonts);
    // The second row has the same width but short names. With nothing cut there is nothing to add,
    // so pointing at its title gives no tip.
    ASSERT_FALSE(whole.title.cut || whole.subtitle.cut);
    EXPECT_EQ(tipAt(whole.title.rect.x + 2, whole.title.rect.midY()), std::nullopt);
}

} // namespace
} // namespace tonvik::mac::test
