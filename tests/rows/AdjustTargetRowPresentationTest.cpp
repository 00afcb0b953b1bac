/*
 * Checks the view state that is kept by row id beside the row snapshots: whether a row is expanded
 * and which pill is in front. The setters record it and return whether something changed. Applying
 * it to a list of snapshots fills in their expanded flag, label ending and front pill, picks
 * another pill where the remembered one is missing, and forgets rows that are not in the list.
 */
#include "rows/AdjustTargetRowPresentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

TargetRowSnapshot row(std::string id, std::string accessibilityLabel = "Pan") {
    TargetRowSnapshot snapshot;
    snapshot.stableId = std::move(id);
    snapshot.accessibilityLabel = std::move(accessibilityLabel);
    return snapshot;
}

DiscreteTargetPillSnapshot pillAt(std::string id, double coordinate, bool current = false) {
    DiscreteTargetPillSnapshot pill;
    pill.pillId = std::move(id);
    pill.value.normalizedCoordinate = coordinate;
    pill.current = current;
    return pill;
}

// A plain row has no discrete part, so one has to be created before the pills can be stored in it.
TargetRowSnapshot discreteRow(std::string id, std::vector<DiscreteTargetPillSnapshot> pills) {
    TargetRowSnapshot snapshot = row(std::move(id));
    snapshot.discrete = DiscreteTargetRowSnapshot{};
    snapshot.discrete->pills = std::move(pills);
    return snapshot;
}

TEST(AdjustTargetRowPresentation, ApplyMarksExpansionOnceAndForgetsUnseenRows) {
    AdjustTargetRowPresentation presentation;
    EXPECT_TRUE(presentation.setExpanded("a", true));
    EXPECT_FALSE(presentation.setExpanded("a", true));
    EXPECT_TRUE(presentation.setExpanded("gone", true));
    EXPECT_TRUE(presentation.setFrontmostPill("gone", "pill-1"));
    // A track named like an ending keeps its name.
    std::vector<TargetRowSnapshot> rows{row("a"), row("b"), row("c", ""),
                                        row("d", "Drums, Target Row Collapsed, Pan")};

    presentation.apply(rows);
    // The second pass meets labels that already carry an ending and must replace it, not append
    // another. Just the end of the label counts: in row d the same words in the middle stay.
    presentation.apply(rows);

    EXPECT_TRUE(rows[0].expanded);
    EXPECT_EQ(rows[0].accessibilityLabel, "Pan, Target Row Expanded");
    EXPECT_FALSE(rows[1].expanded);
    EXPECT_EQ(rows[1].accessibilityLabel, "Pan, Target Row Collapsed");
    // An empty label gets the ending without the leading comma.
    EXPECT_EQ(rows[2].accessibilityLabel, "Target Row Collapsed");
    EXPECT_EQ(rows[3].accessibilityLabel, "Drums, Target Row Collapsed, Pan, Target Row Collapsed");
    EXPECT_FALSE(presentation.isExpanded("gone"));
    EXPECT_EQ(presentation.frontmostPill("gone"), std::nullopt);

    // Collapsing rewrites the ending rather than adding another.
    EXPECT_TRUE(presentation.setExpanded("a", false));
    EXPECT_FALSE(presentation.setExpanded("a", false));
    presentation.apply(rows);
    EXPECT_EQ(rows[0].accessibilityLabel, "Pan, Target Row Collapsed");
}

TEST(AdjustTargetRowPresentation, ApplyChoosesAndRemembersTheFrontmostPill) {
    AdjustTargetRowPresentation presentation;
    // Remembered and still there.
    presentation.setFrontmostPill("kept", "pill-2");
    // Remembered but removed: the current pill.
    presentation.setFrontmostPill("current", "pill-9");
    // No current pill: the lowest value, the lowest id among equal values.
    presentation.setFrontmostPill("lowest", "pill-9");
    // A row that lost its discrete part forgets its pill.
    presentation.setFrontmostPill("continuous", "pill-1");
    // A discrete row without pills keeps what it remembered.
    presentation.setFrontmostPill("empty", "pill-1");
    std::vector<TargetRowSnapshot> rows{
        discreteRow("kept", {pillAt("pill-1", 0.1, true), pillAt("pill-2", 0.5)}),
        discreteRow("current", {pillAt("pill-1", 0.1), pillAt("pill-2", 0.5, true)}),
        discreteRow("lowest",
                    {pillAt("pill-3", 0.5), pillAt("pill-20", 0.2), pillAt("pill-2", 0.2)}),
        discreteRow("first", {pillAt("pill-4", 0.9), pillAt("pill-5", 0.1)}),
        row("continuous"),
        discreteRow("empty", {}),
    };
    // An id already in the snapshot must be cleared, since a row without a discrete part has no
    // pill to put in front.
    rows[4].frontmostPillId = "stale";

    presentation.apply(rows);

    EXPECT_EQ(rows[0].frontmostPillId, "pill-2");
    EXPECT_EQ(rows[1].frontmostPillId, "pill-2");
    EXPECT_EQ(rows[2].frontmostPillId, "pill-2");
    EXPECT_EQ(rows[3].frontmostPillId, "pill-5");
    EXPECT_EQ(rows[4].frontmostPillId, std::nullopt);
    EXPECT_EQ(rows[5].frontmostPillId, std::nullopt);
    // The substitute is remembered too, so a later apply keeps it even if another pill has become
    // current.
    EXPECT_EQ(presentation.frontmostPill("current"), "pill-2");
    EXPECT_EQ(presentation.frontmostPill("first"), "pill-5");
    EXPECT_EQ(presentation.frontmostPill("continuous"), std::nullopt);
    EXPECT_EQ(presentation.frontmostPill("empty"), "pill-1");
}

TEST(AdjustTargetRowPresentation, ToggleAllCollapsesWhenAnyIsExpandedElseExpandsAll) {
    const std::vector<TargetRowSnapshot> rows{row("a"), row("b"), row("c")};
    AdjustTargetRowPresentation presentation;
    presentation.setExpanded("b", true);
    presentation.setExpanded("not shown", true);

    // Row b is expanded, so this toggle collapses, including the id outside the list. The next one
    // finds nothing expanded and expands the rows it is given.
    EXPECT_TRUE(presentation.toggleAll(rows));
    for (const char* id : {"a", "b", "c", "not shown"}) {
        EXPECT_FALSE(presentation.isExpanded(id)) << id;
    }

    EXPECT_TRUE(presentation.toggleAll(rows));
    for (const char* id : {"a", "b", "c"}) {
        EXPECT_TRUE(presentation.isExpanded(id)) << id;
    }

    // Without rows the toggle changes nothing and reports that, so a stays expanded.
    EXPECT_FALSE(presentation.toggleAll({}));
    EXPECT_TRUE(presentation.isExpanded("a"));
}

// The sign of the step counts, not its size: 5 moves one place on, -2 one place back and 0 not at
// all. A remembered pill that has left the row is treated like none: "removed" with step 1 starts
// at pill-b and ends at pill-c.
TEST(AdjustTargetRowPresentation, CycleFrontmostPillStepsOnePlaceAlongTheValues) {
    // Value order: pill-b (0.1), pill-c (0.5), pill-a (0.9).
    const TargetRowSnapshot snapshot =
        discreteRow("row", {pillAt("pill-a", 0.9), pillAt("pill-b", 0.1), pillAt("pill-c", 0.5)});
    const struct {
        std::optional<std::string> from;
        int step;
        bool moved;
        std::optional<std::string> to;
    } cases[] = {
        {std::nullopt, 5, true, "pill-c"}, // nothing remembered: from the first in value order
        {"pill-c", 5, true, "pill-a"},     {"pill-c", -2, true, "pill-b"},
        {"pill-a", 1, true, "pill-b"},  // wraps at the end
        {"pill-b", -1, true, "pill-a"}, // and at the start
        {"removed", 1, true, "pill-c"},    {"pill-c", 0, false, "pill-c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.value_or("none") << " " << c.step);
        // A fresh object for each case, so that no pill is remembered from the case before.
        AdjustTargetRowPresentation presentation;
        if (c.from) {
            presentation.setFrontmostPill("row", *c.from);
        }
        EXPECT_EQ(presentation.cycleFrontmostPill(snapshot, c.step), c.moved);
        EXPECT_EQ(presentation.frontmostPill("row"), c.to);
    }

    AdjustTargetRowPresentation presentation;
    const TargetRowSnapshot single = discreteRow("row", {pillAt("pill-a", 0.5)});
    // Nothing is remembered yet, so storing pill-a counts as a change. The second call wraps from
    // pill-a to itself and returns false.
    EXPECT_TRUE(presentation.cycleFrontmostPill(single, 1));
    EXPECT_FALSE(presentation.cycleFrontmostPill(single, 1));
    EXPECT_FALSE(presentation.cycleFrontmostPill(discreteRow("row", {}), 1));
    EXPECT_FALSE(presentation.cycleFrontmostPill(row("row"), 1));
}

TEST(AdjustTargetRowPresentation, ResetRowAndClearForget) {
    AdjustTargetRowPresentation presentation;
    presentation.setExpanded("a", true);
    presentation.setExpanded("b", true);
    EXPECT_TRUE(presentation.setFrontmostPill("a", "pill-1"));
    EXPECT_FALSE(presentation.setFrontmostPill("a", "pill-1"));
    presentation.setFrontmostPill("b", "pill-1");

    // Drops the expansion and the front pill of a together and must leave b expanded; clear then
    // forgets what is left.
    presentation.resetRow("a");
    EXPECT_FALSE(presentation.isExpanded("a"));
    EXPECT_EQ(presentation.frontmostPill("a"), std::nullopt);
    EXPECT_TRUE(presentation.isExpanded("b"));

    presentation.clear();
    EXPECT_FALSE(presentation.isExpanded("b"));
    EXPECT_EQ(presentation.frontmostPill("b"), std::nullopt);
}

} // namespace
} // namespace tonvik
