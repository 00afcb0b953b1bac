/*
 * Checks how a list of adjustable targets takes in a captured target, how chosen rows are moved to
 * its top and how one row becomes display text. The list tests build rows from short GUIDs, apply
 * an operation and compare the stored ids from top to bottom, so order and identity are seen
 * together. A row is matched by its stored id, and an incoming target without one gets the id
 * computed from its identity. Promotion accepts either of the two.
 */
#include "model/AdjustTargetList.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

// The id follows from the kind and the GUID alone, so "A" gives "1:A". Two targets built from the
// same GUID therefore count as one row even when their track names differ.
CapturedTarget trackTarget(const std::string& guid, const std::string& trackName = "Track") {
    CapturedTarget target;
    target.identity.kind = TargetKind::trackVolume;
    target.identity.trackGuid = guid;
    target.stableId = stableTargetId(target.identity);
    target.trackName = trackName;
    target.controlName = "Track volume";
    target.controlDetail = "Track volume";
    return target;
}

// Reads the ids as stored and does not compute them again, so a test can see whether a custom id
// survived an operation.
std::vector<std::string> rowIds(const AdjustTargetList& list) {
    std::vector<std::string> ids;
    for (const CapturedTarget& target : list.targets) {
        ids.push_back(target.stableId);
    }
    return ids;
}

AdjustTargetList listOf(std::initializer_list<const char*> guids) {
    AdjustTargetList list;
    for (const char* guid : guids) {
        list.targets.push_back(trackTarget(guid));
    }
    return list;
}

TEST(AddOrRefresh, InsertsANewTargetAtTheTop) {
    AdjustTargetList list = listOf({"A", "B", "C"});
    EXPECT_TRUE(list.addOrRefresh(trackTarget("N")));
    EXPECT_EQ(rowIds(list), (std::vector<std::string>{"1:N", "1:A", "1:B", "1:C"}));
}

TEST(AddOrRefresh, RefreshesInPlaceKeepingPolicyAndSetup) {
    AdjustTargetList list = listOf({"A", "B", "C"});
    list.targets[1].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    list.targets[1].searchSetup = makeFixedTargetSearchSetup({0.5, 0.5, {}, "0 dB", {}}, {});

    // The incoming target differs from the kept row in name and policy and has no search setup, so
    // the checks below can tell which side each field came from.
    CapturedTarget incoming = trackTarget("B", "Renamed");
    incoming.automationPolicy = AutomationTargetPolicy::writeListenWindow;
    EXPECT_FALSE(list.addOrRefresh(incoming));

    EXPECT_EQ(rowIds(list), (std::vector<std::string>{"1:A", "1:B", "1:C"}));
    const CapturedTarget& row = list.targets[1];
    EXPECT_EQ(row.trackName, "Renamed");
    EXPECT_EQ(row.automationPolicy, AutomationTargetPolicy::replaceAutomation);
    ASSERT_TRUE(row.searchSetup);
    EXPECT_EQ(row.searchSetup->continuous->center.label, "0 dB");

    // An incoming setup replaces the kept one.
    incoming.searchSetup = makeFixedTargetSearchSetup({0.25, 0.25, {}, "-6 dB", {}}, {});
    list.addOrRefresh(incoming);
    EXPECT_EQ(list.targets[1].searchSetup->continuous->center.label, "-6 dB");
}

// A row takes part afterwards if it did before, or if it was hidden and the incoming target is
// not. The incoming participation flag has no say: false, true, false, false gives true, while
// false, false, false, true gives false. The hidden flag is simply taken over from the incoming
// target.
TEST(AddOrRefresh, FollowsTheParticipationRule) {
    const struct {
        bool oldParticipates, oldHidden, incomingHidden, incomingParticipates;
        bool expected;
    } cases[] = {
        {true, false, false, false, true},  {true, true, true, false, true},
        {true, false, true, false, true},   {true, true, false, true, true},
        {false, true, false, false, true},  {false, true, true, true, false},
        {false, false, false, true, false}, {false, false, true, true, false},
    };
    for (const auto& c : cases) {
        AdjustTargetList list = listOf({"A"});
        list.targets[0].participates = c.oldParticipates;
        list.targets[0].hidden = c.oldHidden;
        CapturedTarget incoming = trackTarget("A");
        incoming.hidden = c.incomingHidden;
        incoming.participates = c.incomingParticipates;
        list.addOrRefresh(incoming);
        EXPECT_EQ(list.targets[0].participates, c.expected)
            << c.oldParticipates << c.oldHidden << c.incomingHidden << c.incomingParticipates;
        EXPECT_EQ(list.targets[0].hidden, c.incomingHidden);
    }
}

TEST(AddOrRefresh, KeysATargetWithoutIdByItsIdentity) {
    AdjustTargetList list;
    CapturedTarget target = trackTarget("A");
    target.stableId.clear();
    EXPECT_TRUE(list.addOrRefresh(target));
    EXPECT_EQ(list.targets[0].stableId, "1:A");
    // The argument still has an empty id, so this call must compute "1:A" again to find the row
    // that the first call stored.
    EXPECT_FALSE(list.addOrRefresh(target));
    EXPECT_EQ(list.targets.size(), 1u);
}

TEST(AddOrRefresh, KeepsAStoredIdThatDiffersFromTheComputedOne) {
    AdjustTargetList list;
    CapturedTarget target = trackTarget("A");
    // The identity still computes to "1:A". If the list replaced or compared by that id, the
    // second call would add a row or change the stored key.
    target.stableId = "legacy-key";
    list.addOrRefresh(target);
    EXPECT_FALSE(list.addOrRefresh(target));
    EXPECT_EQ(rowIds(list), (std::vector<std::string>{"legacy-key"}));
}

// Named rows come first in the order asked for, the others keep their relative order, and unknown
// ids are skipped. Asking for D, "missing" and B in A, B, C, D gives D, B, A, C.
TEST(PromoteTargetRows, MovesRowsToTheTopInTheGivenOrder) {
    const struct {
        std::vector<std::string> ids;
        std::vector<std::string> expected;
    } cases[] = {
        {{"1:B", "1:C"}, {"1:B", "1:C", "1:A", "1:D"}},
        {{"1:D", "missing", "1:B"}, {"1:D", "1:B", "1:A", "1:C"}},
        {{"missing"}, {"1:A", "1:B", "1:C", "1:D"}},
        {{}, {"1:A", "1:B", "1:C", "1:D"}},
        {{"1:A"}, {"1:A", "1:B", "1:C", "1:D"}},
    };
    for (const auto& c : cases) {
        AdjustTargetList list = listOf({"A", "B", "C", "D"});
        promoteTargetRows(list, c.ids);
        EXPECT_EQ(rowIds(list), c.expected);
    }
}

TEST(PromoteTargetRows, FindsARowByItsComputedIdToo) {
    AdjustTargetList list = listOf({"A", "B"});
    // The row now stores one id and computes to another, "1:B". Promotion by the computed id must
    // move it without rewriting the stored key.
    list.targets[1].stableId = "stored-key";
    promoteTargetRows(list, {"1:B"});
    EXPECT_EQ(rowIds(list), (std::vector<std::string>{"stored-key", "1:A"}));
}

// Empty parts leave out their separator too: without a track name the text starts at the control
// name, and an empty value adds no trailing space. Exclusion wins over the value and also empties
// the second text, so "1.2 kHz" is not shown for an excluded row.
TEST(TargetRowDisplay, JoinsNamesValueAndExclusion) {
    const struct {
        const char* trackName;
        const char* controlName;
        bool excluded;
        std::optional<std::string> value;
        TargetRowDisplayText expected;
    } cases[] = {
        {"Bass", "Cutoff", false, "1.2 kHz", {"Bass - Cutoff 1.2 kHz", "EQ / Cutoff"}},
        {"Bass", "Cutoff", true, "1.2 kHz", {"Bass - Cutoff automated, excluded", ""}},
        {"", "", true, std::nullopt, {"automated, excluded", ""}},
        {"", "Cutoff", false, "3", {"Cutoff 3", "EQ / Cutoff"}},
        {"Bass", "", false, std::string(), {"Bass", "EQ / Cutoff"}},
        {"", "", false, "3", {"3", "EQ / Cutoff"}},
        {"Bass", "", true, std::nullopt, {"Bass automated, excluded", ""}},
    };
    for (const auto& c : cases) {
        CapturedTarget target;
        target.trackName = c.trackName;
        target.controlName = c.controlName;
        target.controlDetail = "EQ / Cutoff";
        EXPECT_EQ(targetRowDisplay(target, c.excluded, c.value), c.expected)
            << c.trackName << "|" << c.controlName;
    }
}

} // namespace
} // namespace tonvik
