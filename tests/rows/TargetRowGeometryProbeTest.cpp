// Damaged and extreme input through the whole row geometry: layout, hit tests, scrolling and
// the wave must neither fail nor leave their ranges. Run under the sanitizers, this also
// catches undefined behaviour on the way.
#include "rows/TargetOutcomeWave.h"
#include "rows/TargetRowHitTest.h"
#include "rows/TargetRowLayout.h"
#include "rows/TargetRowScrolling.h"
#include "tests/rows/RowGeometryFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tonvik {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One engine feeds all draws, so adding or reordering a single call changes the rest of the run.
// The tests fix the seed, but the distributions are implementation-defined: another standard
// library may build other rows from it.
class Hostile {
  public:
    explicit Hostile(unsigned seed) : random_(seed) {}

    // One draw in four comes from the table. Its 0.0 and 1.0 are the legal ends; the other entries
    // lie outside [0, 1] or are not finite. 1e308 is finite, but doubling it overflows to
    // infinity.
    double coordinate() {
        static const double odd[] = {nan, inf, -inf, -0.5, 1.5, 0.0, 1.0, 1e308, -1e308};
        return chance(4) ? odd[pick(std::size(odd))] : uniform(0.0, 1.0);
    }
    // One draw in six ignores low and high, so even number(0.0, 600.0) can return -1.0, 1e12 or a
    // non-finite value.
    double number(double low, double high) {
        static const double odd[] = {nan, inf, -inf, 0.0, -1.0, 1e12};
        return chance(6) ? odd[pick(std::size(odd))] : uniform(low, high);
    }
    std::string id(int range) {
        return "id-" + std::to_string(pick(static_cast<std::size_t>(range)));
    }
    bool chance(int oneIn) { return pick(static_cast<std::size_t>(oneIn)) == 0; }
    // count must be at least 1: with 0, count - 1 wraps to the largest std::size_t and the index
    // has no useful bound.
    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

  private:
    std::mt19937 random_;
};

// Builds one row whose parts need not agree with each other. pillCount has an effect on discrete
// rows alone.
TargetRowSnapshot hostileRow(Hostile& h, std::size_t pillCount) {
    TargetRowSnapshot row = h.chance(2) ? fixture::continuousRow(h.id(20), h.coordinate(),
                                                                 h.coordinate(), h.coordinate())
                                        : fixture::discreteRow(h.id(20), {});
    if (row.discrete) {
        for (std::size_t i = 0; i < pillCount; ++i) {
            DiscreteTargetPillSnapshot pill =
                fixture::pillAt(h.id(8), h.coordinate(), h.number(0.0, 5.0));
            pill.current = h.chance(5);
            row.discrete->pills.push_back(pill);
        }
        if (h.chance(2)) {
            row.discrete->pillPreviewValue = fixture::labelled(h.coordinate(), "preview");
        }
        if (h.chance(3)) {
            row.discrete->automationOverriddenValue = fixture::labelled(h.coordinate(), "held");
        }
        // Pill ids run from id-0 to id-7 but these from id-0 to id-9, so hover and focus can name
        // a pill that does not exist, or an id that several pills share.
        row.hoveredPillId = h.id(10);
        row.focusedPillId = h.id(10);
    }
    // One row in four claims the mode opposite to the data it carries, so the layout cannot take
    // the mode as proof of which part is filled.
    if (h.chance(4)) {
        row.searchSetup.activeMode =
            row.discrete ? TargetSearchMode::continuous : TargetSearchMode::discrete;
    }
    row.expanded = h.chance(2);
    row.suggestion = static_cast<TargetRowSnapshot::Suggestion>(h.pick(5));
    for (std::size_t i = h.pick(4); i > 0; --i) {
        row.ghostPills.push_back({h.id(6), h.coordinate(),
                                  h.chance(2) ? std::optional(h.coordinate()) : std::nullopt,
                                  "ghost"});
    }
    for (std::size_t i = h.pick(6); i > 0; --i) {
        row.outcomeSites.push_back({h.coordinate(), static_cast<std::int32_t>(h.pick(5)),
                                    static_cast<std::int32_t>(h.pick(5)),
                                    static_cast<std::int32_t>(h.pick(5)), std::nullopt});
    }
    if (h.chance(3)) {
        row.automationNotice = "Automated";
        row.automatedExcluded = h.chance(2);
    }
    row.varyControlShown = h.chance(2);
    if (h.chance(3)) {
        row.activeContinuousGesture = static_cast<ContinuousTargetGesture>(h.pick(4));
    }
    return row;
}

// A failed ASSERT leaves just this function; probeRow then carries on with the same row. Lanes
// count from 0, so with laneCount 3 the valid ones are 0, 1 and 2.
void expectWithinRanges(const TargetRowSnapshot& snapshot, const TargetRowGeometry& row) {
    EXPECT_EQ(row.stableId, snapshot.stableId);
    if (row.continuous) {
        ASSERT_EQ(row.continuous->handles.size(), 3u);
    }
    if (row.discrete) {
        ASSERT_EQ(row.discrete->pills.size(), snapshot.discrete->pills.size());
        EXPECT_GE(row.discrete->laneCount, 1);
        EXPECT_LE(row.discrete->laneCount, 3);
        for (const DiscreteTargetPillGeometry& pill : row.discrete->pills) {
            EXPECT_GE(pill.lane, 0);
            EXPECT_LT(pill.lane, row.discrete->laneCount);
        }
    }
}

// The 20 points spread past the row: 20 beyond its left, right and top edges, and down to 200
// below its top. number() mixes non-finite ones in.
void probeRow(Hostile& h, const TargetRowSnapshot& snapshot, const TargetRowGeometry& row) {
    expectWithinRanges(snapshot, row);
    for (int i = 0; i < 20; ++i) {
        const TargetRowPoint point{h.number(-20.0, row.bounds.width + 20.0),
                                   h.number(row.bounds.y - 20.0, row.bounds.y + 200.0)};
        if (const auto hit = hitTestPillSuggestion(row, snapshot, point)) {
            EXPECT_EQ(hit->stableId, row.stableId);
        }
        if (row.discrete) {
            // The result is dropped: what matters here is that the call returns for such a point.
            hitTestDiscreteTargetRow(*row.discrete, point);
            const double c = discreteTargetCoordinateAtPoint(*row.discrete, point);
            // NaN fails both comparisons, so this also demands a real number.
            EXPECT_TRUE(c >= 0.0 && c <= 1.0);
        }
        if (row.continuous) {
            beginContinuousTargetGesture(*row.continuous, point);
            const double c = continuousTargetCoordinateAtPoint(*row.continuous, point);
            EXPECT_TRUE(c >= 0.0 && c <= 1.0);
        }
    }
    for (const GhostPillGeometry& ghost : row.ghostPills) {
        // A round trip: a point offered as exposed must hit that same ghost when tested. Ids are
        // compared, not positions, as ghosts in a row can share an id.
        if (const auto point = exposedGhostPoint(row, snapshot, ghost)) {
            EXPECT_EQ(hitTestPillSuggestion(row, snapshot, *point)->ghostId, ghost.ghostId);
        }
    }
    if (const auto wave = targetOutcomeWave(snapshot, row, {27, 32, 37})) {
        EXPECT_EQ(wave->pixels.size(),
                  static_cast<std::size_t>(wave->width) * static_cast<std::size_t>(wave->height));
    }
}

// Forty frames of 0 to 11 rows, each laid out, probed and then scrolled. previous carries one
// frame's geometry into the next layout, so a row whose id comes back may meet old geometry of the
// other kind or with other pills.
TEST(TargetRowGeometryProbe, DamagedSnapshotsWidthsAndPoints) {
    Hostile h(20240611);
    std::vector<TargetRowGeometry> previous;
    for (int frame = 0; frame < 40; ++frame) {
        std::vector<TargetRowSnapshot> snapshots;
        for (std::size_t i = h.pick(12); i > 0; --i) {
            snapshots.push_back(hostileRow(h, h.pick(9)));
        }
        const double width = h.number(0.0, 1200.0);
        const std::vector<TargetRowGeometry> rows =
            layoutTargetRows(snapshots, width, h.number(0.0, 20.0), h.number(0.0, 10.0),
                             h.chance(3) ? nullptr : &previous);
        // Fatal, because the loop below uses one index for both vectors.
        ASSERT_EQ(rows.size(), snapshots.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            probeRow(h, snapshots[i], rows[i]);
        }
        const double scrollTop = h.number(-50.0, 2000.0);
        const double viewport = h.number(0.0, 600.0);
        if (const auto anchor = captureTargetRowScrollAnchor(rows, scrollTop)) {
            const double restored = restoreTargetRowScrollAnchor(rows, *anchor, viewport);
            EXPECT_TRUE(restored >= 0.0) << restored;
        }
        const double revealed =
            scrollTargetRowsToReveal(rows, {h.id(20), h.id(20)}, scrollTop, viewport);
        EXPECT_TRUE(revealed >= 0.0) << revealed;
        const TargetRowScrollbarGeometry bar = layoutTargetRowScrollbar(
            {0, 0, h.number(0, 10), viewport}, h.number(0, 5000), scrollTop, h.number(0, 40));
        const double back = targetRowScrollTopForScrollbarThumbTop(bar, h.number(-10, 700));
        // Unlike the two scroll checks above, this one accepts NaN; a negative position still
        // fails.
        EXPECT_TRUE(back >= 0.0 || std::isnan(back)) << back;
        previous = rows;
    }
}

// Size instead of damage: 2000 plain rows, then one discrete row with 3000 pills at index 2000.
// The pills are pushed with random coordinates, yet the loop below demands rising x, so the
// geometry must come back ordered by position and not in the snapshot's order.
TEST(TargetRowGeometryProbe, ThousandsOfRowsAndPills) {
    Hostile h(7);
    std::vector<TargetRowSnapshot> snapshots;
    for (int i = 0; i < 2000; ++i) {
        snapshots.push_back(fixture::continuousRow("row-" + std::to_string(i), 0.1, 0.5, 0.9));
    }
    TargetRowSnapshot crowded = fixture::discreteRow("crowded", {});
    for (int i = 0; i < 3000; ++i) {
        crowded.discrete->pills.push_back(
            fixture::pillAt("pill-" + std::to_string(i), h.uniform(0.0, 1.0)));
    }
    crowded.hoveredPillId = "pill-1500";
    crowded.expanded = true;
    snapshots.push_back(crowded);
    const std::vector<TargetRowGeometry> rows =
        layoutTargetRows(snapshots, 900.0, 8.0, 8.0, nullptr);
    ASSERT_EQ(rows.size(), snapshots.size());
    // Rows are 80 apart, 72 of height and 8 of gap, and the first starts at 8: 8 + 1999 * 80 =
    // 159928. By the same figures the reveal at the end gives 8 + 80000 + 72 - 500 = 79580.
    EXPECT_DOUBLE_EQ(rows[1999].bounds.y, 8.0 + 1999 * 80.0);
    const DiscreteTargetRowGeometry& pills = *rows.back().discrete;
    ASSERT_EQ(pills.pills.size(), 3000u);
    // Too many for the track: the separation shrinks so that all stay on it, in order.
    for (std::size_t i = 1; i < pills.pills.size(); ++i) {
        EXPECT_LE(pills.pills[i - 1].rect.x, pills.pills[i].rect.x);
    }
    // Measured 7.5 in from the rect's left edge: a body may overhang the track's end as long as
    // that point stays on it. 1e-9 allows for rounding.
    EXPECT_GE(pills.pills.front().rect.x + 7.5, pills.track.x - 1e-9);
    EXPECT_LE(pills.pills.back().rect.x + 7.5, pills.track.x + pills.track.width + 1e-9);
    probeRow(h, crowded, rows.back());
    // Revealed from above: its bottom comes to the viewport's bottom.
    EXPECT_DOUBLE_EQ(scrollTargetRowsToReveal(rows, {"row-1000"}, 0, 500),
                     8.0 + 1000 * 80.0 + 72 - 500);
}

} // namespace
} // namespace tonvik
