/*
 * Pins down how a captured target and the host's live state become the row shown for it. The tests
 * set up a fake host with controls, derive targets from them through the fixtures and compare the
 * resulting snapshot with expected fields. They go from whether a row exists, through the value it
 * shows and what its details, tone and enabled controls say, to refreshing a row and building a
 * whole list. The set of read operations serves twice, as the permitted host calls and as the
 * calls made to fail one by one.
 */
#include "rows/TargetRowSnapshot.h"

#include "rows/AdjustTargetRowPresentation.h"

#include "model/TargetIdentity.h"
#include "tests/rows/RowFixtures.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;
using fixture::continuousTarget;
using fixture::discreteTarget;
using fixture::hostValue;
using fixture::pill;

constexpr const char* kWetUnavailable =
    "Wet unavailable — REAPER no longer exposes this FX control.";

// Track controls and Wet controls differ when the value cannot be had. A track control then gets
// no row, while a Wet control keeps one as long as its FX is still found and its setup yields a
// stored value to show.
TEST(MakeTargetRowSnapshot, ShowsARowOnlyWhenTheTargetCanBeShown) {
    struct Case {
        const char* name;
        // Each scene fills a fresh host and returns the target by value, so it can break the host
        // after the capture, for example by deleting the track, and the target still describes
        // what was there.
        std::function<CapturedTarget(FakeHostAdapter&)> scene;
        bool row;
    };
    const Case cases[] = {
        {"no search setup",
         [](FakeHostAdapter& host) {
             return host.addTrackControl(TargetKind::trackVolume, "T", "Drums").capture;
         },
         false},
        {"a track control that cannot be read",
         [](FakeHostAdapter& host) {
             FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T", "Drums");
             volume.value.reset();
             return continuousTarget(volume, 0.25, 0.75, 0.5);
         },
         false},
        {"a track control whose track was deleted",
         [](FakeHostAdapter& host) {
             const CapturedTarget target = continuousTarget(
                 host.addTrackControl(TargetKind::trackVolume, "T", "Drums"), 0.25, 0.75, 0.5);
             host.removeTrack("T");
             return target;
         },
         false},
        {"a track control whose value the host cannot resolve",
         [](FakeHostAdapter& host) {
             // Names the host operation that is to fail; the control itself stays readable, so
             // this separates reading a value from resolving it.
             host.failing.insert("resolveTargetSearchValue");
             return continuousTarget(host.addTrackControl(TargetKind::trackPan, "T", "Drums"), 0.25,
                                     0.75, 0.5);
         },
         false},
        {"a Wet control found but unreadable",
         [](FakeHostAdapter& host) {
             FakeControl& wet = host.addFxWet("T", "F", "EQ");
             wet.value.reset();
             return continuousTarget(wet, 0.25, 0.75, 0.5);
         },
         true},
        {"a Wet control found whose value does not resolve",
         [](FakeHostAdapter& host) {
             host.failing.insert("resolveTargetSearchValue");
             return continuousTarget(host.addFxWet("T", "F", "EQ"), 0.25, 0.75, 0.5);
         },
         true},
        {"a Wet control whose FX is gone",
         [](FakeHostAdapter& host) {
             const CapturedTarget target =
                 continuousTarget(host.addFxWet("T", "F", "EQ"), 0.25, 0.75, 0.5);
             host.activeProject().fx["T"].clear();
             host.activeProject().controls.clear();
             return target;
         },
         false},
        {"an unavailable Wet control without a stored value",
         [](FakeHostAdapter& host) {
             FakeControl& wet = host.addFxWet("T", "F", "EQ");
             wet.value.reset();
             // Continuous is active but only the discrete part was kept.
             CapturedTarget target = discreteTarget(wet, {pill("pill-1", 0.5, 1.0)}, 0.5);
             // The active continuous mode has no part to take a value from, and the discrete
             // current of 0.5 is not used instead. The opposite gap, discrete active with only the
             // continuous part, does fall back to the centre in the test of stored values below.
             target.searchSetup->activeMode = TargetSearchMode::continuous;
             return target;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostAdapter host;
        const CapturedTarget target = c.scene(host);
        EXPECT_EQ(makeTargetRowSnapshot(target, host).has_value(), c.row);
        EXPECT_TRUE(host.writes.empty());
    }
}

// The control is automated with write capability 1, yet the row carries neither an automation
// notice nor setup destinations: being unavailable overrides what automation would add. The
// setup's current of 0.75 stands in for the value that cannot be read.
TEST(MakeTargetRowSnapshot, AnUnavailableWetRowShowsItsStoredValueAndOnlyHide) {
    FakeHostAdapter host;
    FakeControl& wet = host.addFxWet("T", "F", "EQ");
    wet.value.reset();
    wet.automated = true;
    wet.automationWriteCapability = 1;
    const CapturedTarget target =
        discreteTarget(wet, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.75, 1.0)}, 0.75);

    const std::optional<TargetRowSnapshot> row = makeTargetRowSnapshot(target, host);

    ASSERT_TRUE(row);
    EXPECT_TRUE(row->unavailable);
    EXPECT_EQ(row->currentValue, hostValue(0.75));
    EXPECT_EQ(row->detailParts, std::vector<std::string>{kWetUnavailable});
    EXPECT_EQ(row->tone, TargetRowTone::Inactive);
    EXPECT_TRUE(row->setupDestinations.empty());
    EXPECT_EQ(row->automationNotice, "");
    // No read-back: the stored setup stands as it was.
    EXPECT_EQ(row->searchSetup, *target.searchSetup);
    EXPECT_FALSE(row->varyEnabled);
    EXPECT_FALSE(row->setupEnabled);
    EXPECT_TRUE(row->hideEnabled);
    ASSERT_TRUE(row->discrete);
    EXPECT_FALSE(row->discrete->pillActionsEnabled);
    for (const DiscreteTargetPillSnapshot& p : row->discrete->pills) {
        EXPECT_FALSE(p.valueEditable || p.weightEditable || p.removable) << p.pillId;
    }
    EXPECT_EQ(row->variation, TargetRowVariation::BaselineOnly);
}

TEST(MakeTargetRowSnapshot, AnUnavailableWetRowShowsTheValueItsActiveSetupHeld) {
    struct Case {
        const char* name;
        TargetSearchMode mode;
        bool continuous;
        bool discrete;
        double shown;
    };
    // The stored values are kept apart so that their source shows: the centre is 0.5 and the
    // discrete current 0.75. With both parts present the active mode picks between them; with the
    // discrete part absent the centre 0.5 is what remains.
    const Case cases[] = {
        {"continuous: the centre", TargetSearchMode::continuous, true, true, 0.5},
        {"discrete: its current value", TargetSearchMode::discrete, true, true, 0.75},
        {"discrete without its part: the kept centre", TargetSearchMode::discrete, true, false,
         0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostAdapter host;
        FakeControl& wet = host.addFxWet("T", "F", "EQ");
        wet.value.reset();
        CapturedTarget target = continuousTarget(wet, 0.25, 0.75, 0.5);
        target.searchSetup->activeMode = c.mode;
        if (!c.continuous) {
            target.searchSetup->continuous.reset();
        }
        if (c.discrete) {
            target.searchSetup->discrete =
                DiscreteSearchSetup{{pill("pill-1", 0.75, 1.0)}, hostValue(0.75)};
        }
        const std::optional<TargetRowSnapshot> row = makeTargetRowSnapshot(target, host);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->currentValue.normalizedCoordinate, c.shown);
    }
}

// The setup remembers 0.25 but the control stands at 0.75. The snapshot's copy of the setup takes
// the live value, so the current mark falls on pill-2 and not on pill-1, and the label is the
// host's text for 0.75, which is "Hard" because only values below 0.5 read "Soft".
TEST(MakeTargetRowSnapshot, TheLiveValueCarriesTheHostsLabelAndLeadsTheDiscreteSetup) {
    FakeHostAdapter host;
    FakeControl& mode = host.addFxParameter("T", "F", 2, "Mode", "Comp");
    mode.label = [](double value) { return value < 0.5 ? std::string("Soft") : "Hard"; };
    mode.value = 0.75;
    const CapturedTarget target =
        discreteTarget(mode, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.75, 1.0)}, 0.25);

    const std::optional<TargetRowSnapshot> row = makeTargetRowSnapshot(target, host);

    ASSERT_TRUE(row);
    EXPECT_EQ(row->currentValue.value, 0.75);
    EXPECT_EQ(row->currentValueLabel, "Hard");
    ASSERT_TRUE(row->searchSetup.discrete);
    EXPECT_EQ(row->searchSetup.discrete->current.normalizedCoordinate, 0.75);
    ASSERT_TRUE(row->discrete);
    EXPECT_FALSE(row->discrete->pills[0].current);
    EXPECT_TRUE(row->discrete->pills[1].current);
    EXPECT_EQ(row->stableId, mode.capture.stableId);
}

// What a row shows of its state; the defaults are those of a plain, editable, varying row.
struct RowState {
    std::vector<std::string> details;
    TargetRowTone tone = TargetRowTone::Normal;
    TargetRowVariation variation = TargetRowVariation::Varying;
    // Shown and enabled are separate: an excluded row has no Vary control, whereas a hidden row
    // has one that is disabled.
    bool varyShown = true;
    bool varyEnabled = true;
    bool setupEnabled = true;
    bool minimumDraggable = true;
    bool maximumDraggable = true;
    bool centerDraggable = true;
};

// Details add up while the tone is a single choice, so the combined cases fix the precedence.
// Automated with a live value of 0.1 lists "Outside Range" but has the Automated tone; excluded,
// not participating and hidden lists four details but has the Excluded tone. The details keep one
// order: automation first, then exclusion or range, then participation, then hiding.
TEST(MakeTargetRowSnapshot, DetailsToneVariationAndControlsFollowTheTargetsState) {
    using Tone = TargetRowTone;
    using Variation = TargetRowVariation;
    struct Case {
        const char* name;
        std::function<CapturedTarget(FakeHostAdapter&)> scene;
        RowState expected;
    };
    // The explicit reference return matters: without it the lambda would hand back a copy, and
    // later changes such as marking the control automated would miss the host's own control.
    const auto volume = [](FakeHostAdapter& host, double live) -> FakeControl& {
        FakeControl& c = host.addTrackControl(TargetKind::trackVolume, "T", "Drums");
        c.value = live;
        return c;
    };
    const auto automated = [](FakeControl& c) -> FakeControl& {
        c.automated = true;
        c.automationWriteCapability = 1;
        return c;
    };
    const auto ranged = [&](FakeHostAdapter& h, double live, double minimum = 0.25,
                            double maximum = 0.75) {
        return continuousTarget(volume(h, live), minimum, maximum, 0.5);
    };
    const Case cases[] = {
        {"in range", [&](FakeHostAdapter& h) { return ranged(h, 0.5); }, {}},
        {"below its minimum",
         [&](FakeHostAdapter& h) { return ranged(h, 0.1); },
         {.details = {"Outside Range"}, .tone = Tone::OutsideRange, .centerDraggable = false}},
        {"automated, written in the Listen window",
         [&](FakeHostAdapter& h) {
             CapturedTarget t = continuousTarget(automated(volume(h, 0.1)), 0.25, 0.75, 0.5);
             t.automationPolicy = AutomationTargetPolicy::writeListenWindow;
             return t;
         },
         {.details = {"Automated", "Outside Range"},
          .tone = Tone::Automated,
          .centerDraggable = false}},
        {"automated and excluded",
         [&](FakeHostAdapter& h) {
             // No policy is set, so the one the fixture gives applies, and the expected state
             // shows that it excludes. The live 0.5 lies inside the range, so the locked handles
             // come from the exclusion and not from the value.
             return continuousTarget(automated(volume(h, 0.5)), 0.25, 0.75, 0.5);
         },
         {.details = {"Automated", "Excluded"},
          .tone = Tone::Excluded,
          .variation = Variation::BaselineOnly,
          .varyShown = false,
          .varyEnabled = false,
          .minimumDraggable = false,
          .maximumDraggable = false,
          .centerDraggable = false}},
        {"excluded, not participating and hidden",
         [&](FakeHostAdapter& h) {
             // The setup menu is disabled here through hiding: exclusion alone and participation
             // off alone both leave it enabled.
             CapturedTarget t = continuousTarget(automated(volume(h, 0.5)), 0.25, 0.75, 0.5);
             t.participates = false;
             t.hidden = true;
             return t;
         },
         {.details = {"Automated", "Excluded", "Participation Off", "Hidden"},
          .tone = Tone::Excluded,
          .variation = Variation::BaselineOnly,
          .varyShown = false,
          .varyEnabled = false,
          .setupEnabled = false,
          .minimumDraggable = false,
          .maximumDraggable = false,
          .centerDraggable = false}},
        {"participation off",
         [&](FakeHostAdapter& h) {
             // Vary stays enabled and the handles stay draggable, because the expected state
             // overrides nothing but details, tone and variation. The row merely falls back to its
             // baseline.
             CapturedTarget t = ranged(h, 0.5);
             t.participates = false;
             return t;
         },
         {.details = {"Participation Off"},
          .tone = Tone::Inactive,
          .variation = Variation::BaselineOnly}},
        {"hidden",
         [&](FakeHostAdapter& h) {
             CapturedTarget t = ranged(h, 0.5);
             t.hidden = true;
             return t;
         },
         {.details = {"Hidden"},
          .tone = Tone::Inactive,
          .variation = Variation::BaselineOnly,
          .varyEnabled = false,
          .setupEnabled = false,
          .minimumDraggable = false,
          .maximumDraggable = false,
          .centerDraggable = false}},
        {"a range of one value",
         [&](FakeHostAdapter& h) { return ranged(h, 0.5, 0.5, 0.5); },
         {.details = {"Fixed"}, .tone = Tone::Fixed, .variation = Variation::Fixed}},
        {"a range of one value, not participating, is not fixed",
         [&](FakeHostAdapter& h) {
             // Minimum and maximum are both 0.5, which alone would read as Fixed. A target that
             // does not participate has no variation that could be fixed, so participation is
             // considered first.
             CapturedTarget t = ranged(h, 0.5, 0.5, 0.5);
             t.participates = false;
             return t;
         },
         {.details = {"Participation Off"},
          .tone = Tone::Inactive,
          .variation = Variation::BaselineOnly}},
        {"one positive pill",
         [&](FakeHostAdapter& h) {
             // Weight 0.0 takes pill-2 out of consideration and leaves 0.5 as the single possible
             // value, hence Fixed despite two pills.
             return discreteTarget(volume(h, 0.5),
                                   {pill("pill-1", 0.5, 1.0), pill("pill-2", 0.75, 0.0)}, 0.5);
         },
         {.details = {"Fixed"},
          .tone = Tone::Fixed,
          .variation = Variation::Fixed,
          .minimumDraggable = false,
          .maximumDraggable = false,
          .centerDraggable = false}},
        {"discrete, live value outside the kept range",
         [&](FakeHostAdapter& h) {
             // The continuous part is kept while discrete is active, and its range from 0.25 to
             // 0.75 still judges the live 0.9, although a pill sits exactly at 0.9. The range ends
             // are locked because discrete is the active mode; a live value outside the range
             // alone leaves them draggable.
             CapturedTarget t = ranged(h, 0.9);
             t.searchSetup->activeMode = TargetSearchMode::discrete;
             t.searchSetup->discrete = DiscreteSearchSetup{
                 {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.9, 1.0)}, hostValue(0.25)};
             return t;
         },
         {.details = {"Outside Range"},
          .tone = Tone::OutsideRange,
          .minimumDraggable = false,
          .maximumDraggable = false,
          .centerDraggable = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostAdapter host;
        const CapturedTarget target = c.scene(host);
        const std::optional<TargetRowSnapshot> row = makeTargetRowSnapshot(target, host);
        ASSERT_TRUE(row);
        const RowState& e = c.expected;
        EXPECT_EQ(row->detailParts, e.details);
        EXPECT_EQ(row->tone, e.tone);
        EXPECT_EQ(row->variation, e.variation);
        EXPECT_EQ(row->fixed, e.variation == TargetRowVariation::Fixed);
        EXPECT_EQ(row->varyControlShown, e.varyShown);
        EXPECT_EQ(row->varyEnabled, e.varyEnabled);
        EXPECT_TRUE(row->hideEnabled);
        EXPECT_EQ(row->setupEnabled, e.setupEnabled);
        EXPECT_EQ(row->minimumDraggable, e.minimumDraggable);
        EXPECT_EQ(row->maximumDraggable, e.maximumDraggable);
        EXPECT_EQ(row->centerDraggable, e.centerDraggable);
    }
}

// The stored centre is 0.3 and no live value equals it, so a centre taken from the setup would
// fail at once. The range includes its ends: 0.75 counts as inside, 0.9 and 0.1 as outside.
// Automation decides the presentation before the range does, but the outside flag is still set, as
// the automated 0.9 shows.
TEST(MakeTargetRowSnapshot, TheContinuousPartShowsTheLiveValueAsItsCenter) {
    struct Case {
        double live;
        bool automated;
        CurrentValuePresentation presentation;
        bool outside;
    };
    const Case cases[] = {
        {0.5, false, CurrentValuePresentation::currentValue, false},
        {0.75, false, CurrentValuePresentation::currentValue, false},
        {0.1, false, CurrentValuePresentation::detachedCurrent, true},
        {0.9, false, CurrentValuePresentation::detachedCurrent, true},
        {0.5, true, CurrentValuePresentation::automationOverriddenCurrent, false},
        {0.9, true, CurrentValuePresentation::automationOverriddenCurrent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.live << (c.automated ? " automated" : ""));
        FakeHostAdapter host;
        FakeControl& pan = host.addTrackControl(TargetKind::trackPan, "T", "Drums");
        pan.value = c.live;
        pan.automated = c.automated;
        const std::optional<TargetRowSnapshot> row =
            makeTargetRowSnapshot(continuousTarget(pan, 0.25, 0.75, 0.3), host);
        ASSERT_TRUE(row && row->continuous);
        EXPECT_EQ(row->continuous->minimum, hostValue(0.25));
        EXPECT_EQ(row->continuous->center, hostValue(c.live));
        EXPECT_EQ(row->continuous->maximum, hostValue(0.75));
        EXPECT_EQ(row->continuous->centerPresentation, c.presentation);
        EXPECT_EQ(row->continuous->outsideRange, c.outside);
        // The stored centre stays in the setup copy.
        EXPECT_EQ(row->searchSetup.continuous->center, hostValue(0.3));
    }
}

// The host names each value "-inf", so the three handles would read the same. Their labels
// therefore gain the normalized coordinate, for example 0.25, while the row's own current label
// stays as the host gave it.
TEST(MakeTargetRowSnapshot, TellsApartTheLabelsOfTheRangeEnds) {
    FakeHostAdapter host;
    FakeControl& gain = host.addFxParameter("T", "F", 0, "Gain", "Comp");
    gain.label = [](double) { return std::string("-inf"); };
    gain.value = 0.5;
    CapturedTarget target = continuousTarget(gain, 0.25, 0.75, 0.5);
    target.searchSetup->continuous->minimum.label = "-inf";
    target.searchSetup->continuous->maximum.label = "-inf";

    const std::optional<TargetRowSnapshot> row = makeTargetRowSnapshot(target, host);

    ASSERT_TRUE(row && row->continuous);
    EXPECT_EQ(row->continuous->minimum.label, "-inf (0.25 normalized)");
    EXPECT_EQ(row->continuous->center.label, "-inf (0.5 normalized)");
    EXPECT_EQ(row->continuous->maximum.label, "-inf (0.75 normalized)");
    EXPECT_EQ(row->currentValueLabel, "-inf");
}

// Whole strings are compared, so the order of the parts counts as much as their wording.
// Participation is spoken in two places: "Participation On" comes right after the name and track,
// "Participation Off" after the automation details.
TEST(MakeTargetRowSnapshot, SpeaksTheRowInItsFixedOrder) {
    FakeHostAdapter host;
    FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T", "Drums");
    // The live 0.125 is spoken both as the current value and as the centre, in place of the stored
    // centre 0.5; lying below 0.25, it also adds "Outside Range".
    volume.value = 0.125;
    volume.automated = true;
    volume.automationWriteCapability = 1;
    CapturedTarget continuous = continuousTarget(volume, 0.25, 0.75, 0.5);
    continuous.controlName = "Track volume";
    continuous.controlDetail = "Track volume";
    continuous.automationPolicy = AutomationTargetPolicy::replaceAutomation;

    FakeControl& mode = host.addFxParameter("T", "F", 1, "Mode", "Comp");
    // No pill lies at 0.875. Because the control is automated, the value is spoken after the pills
    // as a read-only indicator and does not become a third pill.
    mode.value = 0.875;
    mode.automated = true;
    CapturedTarget discrete =
        discreteTarget(mode, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 2.0)}, 0.25);
    discrete.participates = false;
    discrete.automationPolicy = AutomationTargetPolicy::writeListenWindow;

    const std::optional<TargetRowSnapshot> first = makeTargetRowSnapshot(continuous, host);
    const std::optional<TargetRowSnapshot> second = makeTargetRowSnapshot(discrete, host);

    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->accessibilityLabel,
              "Volume, Drums, Participation On, Continuous Search Setup, Replace Target "
              "Automation, Automated, Outside Range, Current 0.125, Minimum 0.25, Center 0.125, "
              "Maximum 0.75");
    EXPECT_EQ(second->accessibilityLabel,
              "Mode, Drums / Comp, Discrete Search Setup, Write Listen Window Automation, "
              "Automated, Participation Off, Current 0.875, Discrete Value Pill 0.25, Eligible, "
              "Weight 1, Discrete Value Pill 0.5, Eligible, Weight 2, Automation-Overridden "
              "Current Value Indicator 0.875, Read Only");
    EXPECT_EQ(first->automationNotice, "Continuous / Replace Target Automation");
    EXPECT_EQ(second->automationNotice, "Discrete / Write Listen Window Automation");
}

// Exclusion drops the mode from the notice: there is no leading "Continuous / ", unlike the
// notices of the writing and replacing policies.
TEST(MakeTargetRowSnapshot, AnExcludedRowsNoticeSaysSo) {
    FakeHostAdapter host;
    FakeControl& pan = host.addTrackControl(TargetKind::trackPan, "T", "Drums");
    pan.automated = true;
    const std::optional<TargetRowSnapshot> row =
        makeTargetRowSnapshot(continuousTarget(pan, 0.0, 1.0, 0.5), host);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->automationNotice, "Exclude Automated Target");
}

// A refresh gives what a fresh build gives, here with the moved value 0.6, provided the old row
// and the target share their stable id. The changed id at the end is enough for a refusal,
// although the identity still points to the same pan control.
TEST(RefreshTargetRowSnapshot, RebuildsTheSameRowAndRefusesAnother) {
    FakeHostAdapter host;
    FakeControl& pan = host.addTrackControl(TargetKind::trackPan, "T", "Drums");
    CapturedTarget target = continuousTarget(pan, 0.25, 0.75, 0.5);
    const std::optional<TargetRowSnapshot> before = makeTargetRowSnapshot(target, host);
    ASSERT_TRUE(before);

    host.userMovesControl(pan.capture.stableId, 0.6);
    const std::optional<TargetRowSnapshot> refreshed =
        refreshTargetRowSnapshot(*before, target, host);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->currentValue, hostValue(0.6));
    EXPECT_EQ(refreshed, makeTargetRowSnapshot(target, host));

    target.stableId = "another row";
    EXPECT_FALSE(refreshTargetRowSnapshot(*before, target, host));
}

// The stored id wins even while the identity would give a key of its own; the key is only the
// fallback for a target without one.
TEST(RowStableId, IsTheStoredIdElseTheIdentitysKey) {
    CapturedTarget target;
    target.identity = fixture::trackIdentity(TargetKind::trackPan, "T");
    EXPECT_EQ(rowStableId(target), stableTargetId(target.identity));
    target.stableId = "kept";
    EXPECT_EQ(rowStableId(target), "kept");
}

// The host operations a snapshot may use: reads only.
const std::set<std::string> kReadOperations = {
    "automationWriteCapability",
    "currentProjectIdentity",
    "currentTrackName",
    "findFxSlotByGuid",
    "fxSlotExists",
    "getTargetValue",
    "resolveSendSlot",
    "resolveTargetSearchValue",
    "targetHasAutomation",
    "targetSearchCapabilities",
    "targetValueLabel",
    "trackExists",
};

// Four targets go in and three rows come out, because the pan target has no search setup; the
// others keep their relative order, and the unreadable Wet control still holds the first place.
// Comparing the list with a copy taken beforehand shows that the read-back changes the snapshots
// and not the stored targets.
TEST(MakeTargetRowSnapshots, ReadsTheHostOnlyAndKeepsListOrder) {
    FakeHostAdapter host;
    FakeControl& wet = host.addFxWet("T", "F", "EQ");
    wet.value.reset();
    FakeControl& send = host.addSendControl(TargetKind::sendVolume, "T", "D");
    send.automated = true;
    send.automationWriteCapability = 1;
    FakeControl& mode = host.addFxParameter("T", "F", 1, "Mode", "Comp");
    mode.value = 0.4; // off every pill: the read-back adds a pill to the copy only
    AdjustTargetList list;
    list.targets = {
        continuousTarget(wet, 0.25, 0.75, 0.5),
        host.addTrackControl(TargetKind::trackPan, "T", "Drums").capture, // no setup: no row
        continuousTarget(send, 0.25, 0.75, 0.5),
        discreteTarget(mode, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 1.0)}, 0.25),
    };
    const AdjustTargetList stored = list;

    const std::vector<TargetRowSnapshot> rows = makeTargetRowSnapshots(list, host);

    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].stableId, wet.capture.stableId);
    EXPECT_EQ(rows[1].stableId, send.capture.stableId);
    EXPECT_EQ(rows[2].stableId, mode.capture.stableId);
    // Two stored pills at 0.25 and 0.5 plus one for the live 0.4 make three.
    EXPECT_EQ(rows[2].searchSetup.discrete->pills.size(), 3u);
    EXPECT_EQ(list, stored);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(host.undoBlocks.empty());
    // The recorded calls are compared with the permitted set, so a new host read has to be added
    // there, which also puts it among the failing cases of the next test.
    for (const std::string& call : host.calls) {
        EXPECT_TRUE(kReadOperations.contains(call)) << call;
    }
}

// Every read failing in turn, over targets of every kind with damaged setups: the rows that
// remain are self-consistent and nothing is written.
TEST(MakeTargetRowSnapshots, SurvivesAFailingReadAndDamagedSetups) {
    const double nan = fixture::kNaN;
    for (const std::string& failing : kReadOperations) {
        SCOPED_TRACE(failing);
        FakeHostAdapter host;
        FakeControl& wet = host.addFxWet("T", "F", "EQ");
        FakeControl& send = host.addSendControl(TargetKind::sendPhaseInvert, "T", "D");
        send.automated = true;
        send.automationWriteCapability = 2;
        FakeControl& mode = host.addFxParameter("T", "F", 1, "Mode", "Comp");
        mode.steps = {0.0, 0.5, 1.0};
        AdjustTargetList list;
        // The damage differs by target: reversed ends with a NaN centre, two pills sharing the id
        // "pill-1" with a NaN value and a negative weight, and a current value of 2.0 beyond the
        // control's steps from 0.0 to 1.0.
        list.targets = {
            continuousTarget(wet, 0.75, 0.25,
                             nan), // an inverted range and a centre that is no number
            discreteTarget(send, {pill("pill-1", nan, nan), pill("pill-1", 0.5, -1.0)}, 0.5),
            discreteTarget(mode, {pill("", 2.0, 1.0), pill("pill-2", -1.0, 0.0)}, 2.0),
        };
        list.targets[2].searchSetup->discrete->pills.clear();
        host.failing.insert(failing);

        std::vector<TargetRowSnapshot> rows = makeTargetRowSnapshots(list, host);
        AdjustTargetRowPresentation presentation;
        presentation.apply(rows);
        for (const TargetRowSnapshot& row : rows) {
            // Reads as an implication: an unavailable row must be a Wet one, since a track control
            // that cannot be read gets no row at all.
            EXPECT_TRUE(!row.unavailable || row.identity.kind == TargetKind::fxWet);
            EXPECT_EQ(row.discrete.has_value(),
                      activeDiscreteSearchSetup(row.searchSetup) != nullptr);
            // Stepping backwards through the pills must also cope with rows that have none.
            presentation.cycleFrontmostPill(row, -1);
        }
        EXPECT_TRUE(host.writes.empty());
    }
}

} // namespace
} // namespace tonvik
