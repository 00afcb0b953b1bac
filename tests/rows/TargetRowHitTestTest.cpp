/*
 * Checks which part of a target row a point selects, and which part wins when several overlap.
 * Geometry is built by hand through small helpers where a case needs exact overlaps, and comes
 * from layoutTargetRow where the hit test has to agree with the real layout. Areas include their
 * borders, and ties are settled by fixed rules. Ghosts of a suggestion rank low: a pill, ring,
 * action bar or handle over the point refuses them. Coordinates read from a point are clamped to
 * the range from 0 to 1.
 */
#include "rows/TargetRowHitTest.h"
#include "rows/TargetRowLayout.h"
#include "tests/rows/RowGeometryFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::continuousRow;
using fixture::discreteRow;
using fixture::pillAt;
using Role = ContinuousTargetGesture;
using Region = DiscreteTargetRowRegion;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// x is passed apart from rect, so a case can set the distance to the centre and the drawn area
// independently. y is the rect's vertical middle, for example 10 for {14, 9, 2, 2}.
ContinuousTargetHandleGeometry handle(Role role, double x, TargetRowRect rect, TargetRowRect hit,
                                      bool draggable = true) {
    return {role, x, rect.y + rect.height / 2, rect, hit, draggable, false};
}

ContinuousTargetRowGeometry handles(std::vector<ContinuousTargetHandleGeometry> list) {
    ContinuousTargetRowGeometry geometry;
    geometry.stableId = "row";
    geometry.track = {0, 0, 100, 20};
    geometry.handles = std::move(list);
    return geometry;
}

TEST(ContinuousTargetRowHitTest, TieBreaksOutsideThenDistanceThenDraggableThenRole) {
    const TargetRowRect wide{0, 0, 20, 20};
    // The hit area reaches 5 beyond the drawn one on each side and so ends at 25; that is why 25
    // hits below and 25.0001 does not.
    const TargetRowRect wideHit{-5, -5, 30, 30};
    const struct {
        const char* name;
        ContinuousTargetRowGeometry geometry;
        TargetRowPoint point;
        std::optional<Role> role;
    } cases[] = {
        {"inside the drawn handle beats a nearer centre",
         handles({handle(Role::Minimum, 10, wide, wideHit),
                  handle(Role::Center, 15, {14, 9, 2, 2}, {5, 0, 20, 20})}),
         {13, 10},
         Role::Minimum},
        {"both in their margins: the nearer centre",
         handles({handle(Role::Minimum, 10, {5, 5, 10, 10}, wideHit),
                  handle(Role::Maximum, 20, {15, 5, 10, 10}, {5, -5, 30, 30})}),
         {17, 0},
         Role::Maximum},
        {"equal distance: the draggable one",
         handles({handle(Role::Center, 5, wide, wideHit, false),
                  handle(Role::Maximum, 15, wide, wideHit)}),
         {10, 10},
         Role::Maximum},
        {"equal distance and draggability: Center over Minimum over Maximum",
         handles({handle(Role::Minimum, 10, wide, wideHit),
                  handle(Role::Maximum, 10, wide, wideHit),
                  handle(Role::Center, 10, wide, wideHit)}),
         {10, 10},
         Role::Center},
        {"Minimum over Maximum",
         handles(
             {handle(Role::Maximum, 10, wide, wideHit), handle(Role::Minimum, 10, wide, wideHit)}),
         {10, 10},
         Role::Minimum},
        {"the hit area's border is inside",
         handles({handle(Role::Minimum, 10, wide, wideHit)}),
         {25, -5},
         Role::Minimum},
        {"just beyond it is not",
         handles({handle(Role::Minimum, 10, wide, wideHit)}),
         {25.0001, -5},
         std::nullopt},
        {"a NaN point hits nothing",
         handles({handle(Role::Minimum, 10, wide, wideHit)}),
         {nan, 10},
         std::nullopt},
    };
    // First case: at x 13 Center is 2 away and Minimum 3, but only Minimum's drawn rect contains
    // the point, so it wins. Second: (17, 0) lies in both margins, and the squared distances 49 +
    // 100 and 9 + 100 favour Maximum. In the two cases decided by role the winner is listed last,
    // so "first in the list" could not pass for the rule.
    for (const auto& c : cases) {
        const std::optional<ContinuousTargetRowHit> hit =
            hitTestContinuousTargetRow(c.geometry, c.point);
        ASSERT_EQ(hit.has_value(), c.role.has_value()) << c.name;
        if (hit) {
            EXPECT_EQ(hit->role, *c.role) << c.name;
            EXPECT_EQ(hit->stableId, "row");
        }
    }
}

TEST(ContinuousTargetRowHitTest, GesturesStartOnlyOnDraggableHandlesAndAreFoundAgain) {
    // All three coordinates are 0, so the handles would coincide; the layout sets them 16 apart in
    // role order, which gives each a spot of its own to test.
    TargetRowSnapshot row = continuousRow("c", 0.0, 0.0, 0.0);
    row.maximumDraggable = false;
    const ContinuousTargetRowGeometry part = *layoutTargetRow(row, 240.0, 0.0, nullptr).continuous;
    // Handles at 8, 24 and 40 on the centre line 51; hit areas 24 x 32.
    const std::optional<ContinuousTargetRowHit> maximum =
        hitTestContinuousTargetRow(part, {52, 67});
    // (52, 67) is the far corner of Maximum's hit area, 40 + 12 and 51 + 16, and no other handle
    // reaches it. A handle that cannot be dragged is still found by the hit test but starts no
    // gesture.
    ASSERT_TRUE(maximum);
    EXPECT_EQ(maximum->role, Role::Maximum);
    EXPECT_FALSE(maximum->draggable);
    EXPECT_FALSE(beginContinuousTargetGesture(part, {52, 67}));
    EXPECT_EQ(beginContinuousTargetGesture(part, {-4, 35}),
              (ContinuousTargetGestureOwner{"c", Role::Minimum}));
    EXPECT_EQ(beginContinuousTargetGesture(part, {24, 51}),
              (ContinuousTargetGestureOwner{"c", Role::Center}));

    ContinuousTargetRowGeometry other = part;
    other.stableId = "other";
    ContinuousTargetRowGeometry empty = part;
    empty.handles.clear();
    const std::vector<ContinuousTargetRowGeometry> rows{other, part, part};
    // The matching row occurs twice and the earlier one is returned. The result points into rows,
    // so it holds only while that vector is alive and unchanged.
    EXPECT_EQ(findOwnedContinuousTargetHandle(rows, {"c", Role::Center}), &rows[1].handles[1]);
    EXPECT_EQ(findOwnedContinuousTargetHandle(rows, {"gone", Role::Center}), nullptr);
    EXPECT_EQ(findOwnedContinuousTargetHandle({empty}, {"c", Role::Center}), nullptr);
    EXPECT_EQ(continuousTargetHandle(part, Role::Maximum), &part.handles[2]);
    EXPECT_EQ(continuousTargetHandle(part, Role::Target), nullptr);
}

TEST(TargetRowHitTest, CoordinateAtPointIsClampedAndIgnoresY) {
    const struct {
        double trackX, trackWidth, x, coordinate;
    } cases[] = {
        {20, 200, 120, 0.5}, {20, 200, 20, 0.0},  {20, 200, 220, 1.0}, {20, 200, -50, 0.0},
        {20, 200, 500, 1.0}, {20, 200, nan, 0.0}, {20, 200, inf, 1.0}, {20, 200, -inf, 0.0},
        {20, 0, 30, 0.0},    {20, -5, 10, 0.0},   {20, nan, 30, 0.0},
    };
    // Worked case: (120 - 20) / 200 = 0.5. Past either end the result stays at 0 or 1, infinities
    // included. A NaN x gives 0, and so does a track width that is zero, negative or NaN.
    for (const auto& c : cases) {
        DiscreteTargetRowGeometry discrete;
        discrete.track = {c.trackX, 50, c.trackWidth, 4};
        ContinuousTargetRowGeometry continuous;
        continuous.track = {c.trackX, 50, c.trackWidth, 20};
        EXPECT_DOUBLE_EQ(discreteTargetCoordinateAtPoint(discrete, {c.x, 1e9}), c.coordinate)
            << c.x << " on " << c.trackWidth;
        EXPECT_DOUBLE_EQ(continuousTargetCoordinateAtPoint(continuous, {c.x, -3}), c.coordinate);
    }
}

// The offsets fit a 15 x 15 body. For {0, 0, 15, 15} the stem runs from y 14 to 34, and the hit
// area from -2 to 17 across and -2 to 36 down, 2 beyond body and stem. Among overlapping bodies
// the larger emphasis wins.
DiscreteTargetPillGeometry pill(std::string id, TargetRowRect body, std::int32_t emphasis = 0) {
    DiscreteTargetPillGeometry geometry;
    geometry.pillId = std::move(id);
    geometry.rect = body;
    geometry.stemRect = {body.x + 7, body.y + 14, 1, 20};
    geometry.hitRect = {body.x - 2, body.y - 2, 19, 38};
    geometry.emphasis = emphasis;
    return geometry;
}

DiscreteTargetRowGeometry pills(std::vector<DiscreteTargetPillGeometry> list) {
    DiscreteTargetRowGeometry geometry;
    geometry.stableId = "row";
    geometry.track = {0, 50, 200, 4};
    geometry.pills = std::move(list);
    return geometry;
}

TEST(DiscreteTargetRowHitTest, ControlsThenBodiesThenMarginsThenEmphasisAndDistance) {
    DiscreteTargetPillGeometry hovered = pill("hovered", {0, 0, 15, 15}, 3);
    DiscretePillActionBarGeometry bar;
    // The three controls fill the bar without a gap: weight from -52 to -8, grip on to 14, remove
    // on to 36. Remove therefore lies over the neighbour's body, which spans 20 to 35.
    bar.rect = {-52, -4, 88, 22};
    bar.removeRect = TargetRowRect{14, -4, 22, 22};
    bar.gripRect = TargetRowRect{-8, -4, 22, 22};
    bar.weightRect = TargetRowRect{-52, -4, 44, 22};
    hovered.actionBar = bar;
    const struct {
        const char* name;
        DiscreteTargetRowGeometry geometry;
        TargetRowPoint point;
        std::optional<DiscreteTargetRowHit> hit;
    } cases[] = {
        {"a body beats the hovered pill's margin",
         pills({pill("hovered", {0, 0, 15, 15}, 3), pill("plain", {16, 0, 15, 15})}),
         {16, 5},
         DiscreteTargetRowHit{"row", "plain", Region::Pill}},
        {"the remove control beats a neighbour's body",
         pills({pill("plain", {20, 0, 15, 15}), hovered}),
         {25, 5},
         DiscreteTargetRowHit{"row", "hovered", Region::Remove}},
        {"the grip acts on the pill",
         pills({hovered}),
         {-6, 0},
         DiscreteTargetRowHit{"row", "hovered", Region::Pill}},
        {"the weight control",
         pills({hovered}),
         {-30, 0},
         DiscreteTargetRowHit{"row", "hovered", Region::Weight}},
        {"a stem is part of the pill",
         pills({pill("a", {0, 0, 15, 15})}),
         {7.5, 30},
         DiscreteTargetRowHit{"row", "a", Region::Pill}},
        {"overlapping bodies: the higher emphasis",
         pills({pill("near", {0, 0, 15, 15}, 1), pill("current", {10, 0, 15, 15}, 2)}),
         {11, 7},
         DiscreteTargetRowHit{"row", "current", Region::Pill}},
        {"equal emphasis: the nearer centre",
         pills({pill("a", {0, 0, 15, 15}), pill("b", {10, 0, 15, 15})}),
         {12, 7},
         DiscreteTargetRowHit{"row", "a", Region::Pill}},
        {"a full tie keeps the earlier pill",
         pills({pill("first", {0, 0, 15, 15}), pill("second", {0, 0, 15, 15})}),
         {7, 7},
         DiscreteTargetRowHit{"row", "first", Region::Pill}},
        {"the margin's border is inside",
         pills({pill("a", {0, 0, 15, 15})}),
         {17, 36},
         DiscreteTargetRowHit{"row", "a", Region::Pill}},
        {"the bare track is not hit", pills({pill("a", {0, 0, 15, 15})}), {100, 52}, std::nullopt},
        {"NaN is not hit", pills({pill("a", {0, 0, 15, 15})}), {nan, nan}, std::nullopt},
    };
    // At (16, 5) the hovered pill is touched only in its margin, which ends at 17, and loses to a
    // body despite emphasis 3. At (11, 7) the current pill's centre is 6.5 away across and its
    // rival's 3.5, yet emphasis 2 beats 1. With equal emphasis at (12, 7), 4.5 against 5.5 decides
    // for a.
    for (const auto& c : cases) {
        EXPECT_EQ(hitTestDiscreteTargetRow(c.geometry, c.point), c.hit) << c.name;
    }

    DiscreteTargetRowGeometry withPreview = pills({pill("a", {0, 0, 15, 15})});
    // The preview's hit area spans 3 to 22, so (21, 0) is past the pill's margin, which ends at
    // 17, and reaches the preview; that hit carries no pill id. At (10, 0) both bodies contain the
    // point and the real pill wins.
    withPreview.pillPreview = DiscretePillPreviewGeometry{{}, {5, 0, 15, 15}, {3, -2, 19, 19}};
    EXPECT_EQ(hitTestDiscreteTargetRow(withPreview, {21, 0}),
              (DiscreteTargetRowHit{"row", "", Region::Preview}));
    EXPECT_EQ(hitTestDiscreteTargetRow(withPreview, {10, 0}),
              (DiscreteTargetRowHit{"row", "a", Region::Pill}));
    EXPECT_EQ(discreteTargetPill(withPreview, "a"), &withPreview.pills[0]);
    EXPECT_EQ(discreteTargetPill(withPreview, "b"), nullptr);
}

// A collapsed discrete row at 300 with a ghost preview: track {20, 62, 114, 4}, ghosts at
// y 33, pills in lane 0 at y 32.5.
struct SuggestionFixture {
    TargetRowSnapshot row;
    TargetRowGeometry geometry;

    SuggestionFixture() : row(discreteRow("r", {pillAt("pill-1", 0.5)})) {
        row.suggestion = TargetRowSnapshot::Suggestion::Previewing;
        row.ghostPills = {{"free", 0.1, std::nullopt, ""},
                          {"under the pill", 0.5, std::nullopt, ""},
                          {"over free", 0.1, std::nullopt, ""}};
        // Laid out once, after the row is complete: a later change to row moves nothing in
        // geometry.
        geometry = layoutTargetRow(row, 300.0, 0.0, nullptr);
    }
    // The index is a position in row.ghostPills; the tests rely on the layout keeping that order.
    TargetRowPoint centreOf(std::size_t ghost) const {
        const TargetRowRect& r = geometry.ghostPills[ghost].rect;
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
};

TEST(PillSuggestionHitTest, ButtonFirstThenGhostsThatNothingCovers) {
    SuggestionFixture f;
    using S = TargetRowSnapshot::Suggestion;
    // The two ghosts at 0.1 coincide at first, so the second drops below: each is hit.
    EXPECT_EQ(hitTestPillSuggestion(f.geometry, f.row, f.centreOf(0)),
              (PillSuggestionHit{"r", "free", S::Previewing}));
    EXPECT_EQ(hitTestPillSuggestion(f.geometry, f.row, f.centreOf(2)),
              (PillSuggestionHit{"r", "over free", S::Previewing}));
    // Under the pill's body: refused.
    EXPECT_FALSE(hitTestPillSuggestion(f.geometry, f.row, f.centreOf(1)));
    // The disc's rim is inclusive, its bounding box's corner is not on it.
    const TargetRowRect free = f.geometry.ghostPills[0].rect;
    // The disc has radius 8 around the centre of its 16 wide box. This point on the left rim is
    // exactly 8 away; the one near the corner is about 10.6 away.
    EXPECT_TRUE(hitTestPillSuggestion(f.geometry, f.row, {free.x, free.y + 8}));
    EXPECT_FALSE(hitTestPillSuggestion(f.geometry, f.row, {free.x + 0.5, free.y + 0.5}));

    // The button wins even over a pill.
    f.geometry.suggestionButtonRect = f.geometry.discrete->pills[0].rect;
    EXPECT_EQ(hitTestPillSuggestion(f.geometry, f.row, f.centreOf(1)),
              (PillSuggestionHit{"r", "", S::Previewing}));
    // Outside the row's bounds a ghost is not hit.
    f.geometry.bounds.width = 20;
    // The ghost's rect is the same as when it was hit above; the narrower bounds now rule it out.
    EXPECT_FALSE(hitTestPillSuggestion(f.geometry, f.row, f.centreOf(0)));
}

TEST(PillSuggestionHitTest, RingActionBarAndHandlesRefuseTheGhost) {
    SuggestionFixture f;
    const TargetRowPoint point = f.centreOf(0);
    // A 2 x 2 box around a point that hits a ghost in the unchanged geometry. Each copy gets one
    // such cover, so a refusal can be traced to it.
    const TargetRowRect around{point.x - 1, point.y - 1, 2, 2};
    TargetRowGeometry ring = f.geometry;
    ring.discrete->overriddenValueRect = around;
    EXPECT_FALSE(hitTestPillSuggestion(ring, f.row, point));
    TargetRowGeometry bar = f.geometry;
    bar.discrete->pills[0].actionBar = DiscretePillActionBarGeometry{around, {}, {}, {}, {}};
    EXPECT_FALSE(hitTestPillSuggestion(bar, f.row, point));

    TargetRowSnapshot continuous = continuousRow("c", 0.1, 0.5, 0.9);
    continuous.suggestion = TargetRowSnapshot::Suggestion::Available;
    continuous.ghostPills = {{"g", 0.5, std::nullopt, ""}, {"h", 0.9, std::nullopt, ""}};
    TargetRowGeometry geometry = layoutTargetRow(continuous, 300.0, 0.0, nullptr);
    const ContinuousTargetHandleGeometry& center = geometry.continuous->handles[1];
    // A handle refuses the ghost with its hit area, border included. The ghost sticks out above
    // that area, and there, half a unit below its own top, it can still be hit.
    EXPECT_FALSE(hitTestPillSuggestion(geometry, continuous, {center.x, center.hitRect.y}));
    const TargetRowRect ghost = geometry.ghostPills[0].rect;
    EXPECT_TRUE(hitTestPillSuggestion(geometry, continuous, {ghost.x + 8, ghost.y + 0.5}));
}

// The grid is read row by row, starting 0.5 inside the top left corner, in steps of 2. On the
// first row, y 10.5, x 104.5 has the squared distance 12.25 + 56.25 = 68.5 from the centre (108,
// 18), beyond the radius's 64; 106.5 gives 58.5 and is taken.
TEST(PillSuggestionHitTest, ExposedGhostPointIsTheFirstUncoveredGridPoint) {
    TargetRowSnapshot row = discreteRow("r", {});
    row.suggestion = TargetRowSnapshot::Suggestion::Previewing;
    TargetRowGeometry geometry;
    geometry.stableId = "r";
    geometry.bounds = {0, 0, 300, 100};
    geometry.discrete = pills({});
    geometry.ghostPills = {GhostPillGeometry{"g", {100, 10, 16, 16}, 0, std::nullopt, ""}};
    const GhostPillGeometry& ghost = geometry.ghostPills[0];
    // Uncovered: the first grid point inside the disc on the top row of the grid.
    EXPECT_EQ(exposedGhostPoint(geometry, row, ghost), (TargetRowPoint{106.5, 10.5}));

    // A pill whose hit area reaches down to y 14 covers the two top rows of the grid.
    DiscreteTargetPillGeometry cover = pill("p", {102, 2, 15, 8});
    // The helper's stem and margin fit a taller body, so both are replaced. With the hit area
    // ending at y 14, the row at 14.5 is free: there x 100.5 is off the disc (68.5) and 102.5 on
    // it (42.5).
    cover.stemRect = {};
    cover.hitRect = {90, 0, 40, 14};
    geometry.discrete->pills = {cover};
    EXPECT_EQ(exposedGhostPoint(geometry, row, ghost), (TargetRowPoint{102.5, 14.5}));

    geometry.discrete->pills[0].hitRect = {90, 0, 40, 40};
    EXPECT_FALSE(exposedGhostPoint(geometry, row, ghost));
    // With the pills gone, what is refused below is refused for the ghost's own size: half a unit
    // wide, or NaN.
    geometry.discrete->pills.clear();
    GhostPillGeometry thin = ghost;
    thin.rect.width = 0.5;
    EXPECT_FALSE(exposedGhostPoint(geometry, row, thin));
    thin.rect = {100, 10, nan, 16};
    EXPECT_FALSE(exposedGhostPoint(geometry, row, thin));
}

} // namespace
} // namespace tonvik
