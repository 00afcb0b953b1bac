/*
 * Checks which adjust targets take part in a search and which of those can yield more than one
 * value, then checks the count of the latter over a list. Each table case builds a target from a
 * fresh fake host, may alter that host or the target, and is then put to three predicates. The
 * answers depend on both the target's own settings and the host's present state, so the host must
 * be in its final state before the predicates run.
 */
#include "rows/TargetParticipation.h"

#include "tests/rows/RowFixtures.h"
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <functional>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;
using fixture::continuousTarget;
using fixture::discreteTarget;
using fixture::pill;

TEST(TargetParticipation, CountsTheTargetsWhoseCandidatesCanDiffer) {
    // `varies` is true only in rows where `participates` is too: a target kept out of the search
    // counts as not varying, even with a range of 0.25 to 0.75.
    struct Case {
        const char* name;
        std::function<CapturedTarget(FakeHostAdapter&, FakeControl&)> target;
        bool participates;
        bool varies;
        bool unavailable = false;
    };
    const Case cases[] = {
        {"a range",
         [](FakeHostAdapter&, FakeControl& c) { return continuousTarget(c, 0.25, 0.75, 0.5); },
         true, true},
        {"a range of one value",
         [](FakeHostAdapter&, FakeControl& c) { return continuousTarget(c, 0.5, 0.5, 0.5); }, true,
         false},
        {"two positive pills",
         [](FakeHostAdapter&, FakeControl& c) {
             return discreteTarget(c, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 2.0)}, 0.25);
         },
         true, true},
        {"one positive pill",
         [](FakeHostAdapter&, FakeControl& c) {
             // A pill of weight 0 cannot be picked, which leaves 0.25 as the sole candidate. The
             // target still participates but does not vary.
             return discreteTarget(c, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 0.0)}, 0.25);
         },
         true, false},
        {"discrete without its part",
         [](FakeHostAdapter&, FakeControl& c) {
             CapturedTarget t = continuousTarget(c, 0.25, 0.75, 0.5);
             // Switching only the mode leaves the continuous part filled and the discrete one
             // empty. The range 0.25 to 0.75 must not be used in its place, so nothing varies.
             t.searchSetup->activeMode = TargetSearchMode::discrete;
             return t;
         },
         true, false},
        {"continuous without its part",
         [](FakeHostAdapter&, FakeControl& c) {
             CapturedTarget t =
                 discreteTarget(c, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 1.0)}, 0.25);
             // The mirror case: two positive pills are present, but the active mode looks for a
             // range that is not there.
             t.searchSetup->activeMode = TargetSearchMode::continuous;
             return t;
         },
         true, false},
        {"no setup", [](FakeHostAdapter&, FakeControl& c) { return c.capture; }, true, false},
        {"participation off",
         [](FakeHostAdapter&, FakeControl& c) {
             CapturedTarget t = continuousTarget(c, 0.25, 0.75, 0.5);
             t.participates = false;
             return t;
         },
         false, false},
        {"hidden",
         [](FakeHostAdapter&, FakeControl& c) {
             CapturedTarget t = continuousTarget(c, 0.25, 0.75, 0.5);
             t.hidden = true;
             return t;
         },
         false, false},
        {"automated and excluded",
         [](FakeHostAdapter&, FakeControl& c) {
             // The flag is set on the host's control, not on the target, and the capture's own
             // policy is left as it is. The next case differs only in that policy.
             c.automated = true;
             return continuousTarget(c, 0.25, 0.75, 0.5);
         },
         false, false},
        {"automated and written",
         [](FakeHostAdapter&, FakeControl& c) {
             c.automated = true;
             CapturedTarget t = continuousTarget(c, 0.25, 0.75, 0.5);
             t.automationPolicy = AutomationTargetPolicy::replaceAutomation;
             return t;
         },
         true, true},
        {"an unavailable Wet control",
         [](FakeHostAdapter& host, FakeControl&) {
             FakeControl& wet = host.addFxWet("T", "F", "EQ");
             // The control still exists but has no value, which is what makes it unavailable; this
             // is the one case expecting that.
             wet.value.reset();
             return continuousTarget(wet, 0.25, 0.75, 0.5);
         },
         false, false, true},
        {"a Wet control whose FX is gone",
         [](FakeHostAdapter& host, FakeControl&) {
             // The target is a copy taken before the FX list is cleared, so it outlives the
             // control it came from. A missing control is not reported as unavailable, and the
             // target goes on participating with its range.
             const CapturedTarget t =
                 continuousTarget(host.addFxWet("T", "F", "EQ"), 0.25, 0.75, 0.5);
             host.activeProject().fx["T"].clear();
             return t;
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host per case keeps an automated flag or a cleared FX list from leaking into the
        // next one.
        FakeHostAdapter host;
        FakeControl& pan = host.addTrackControl(TargetKind::trackPan, "T", "Drums");
        const CapturedTarget target = c.target(host, pan);
        EXPECT_EQ(targetIsUnavailable(target, host), c.unavailable);
        EXPECT_EQ(targetEffectivelyParticipates(target, host), c.participates);
        EXPECT_EQ(targetHasVaryingCandidateValues(target, host), c.varies);
    }
}

TEST(VaryingTargetCount, CountsTheTargetsOfTheList) {
    FakeHostAdapter host;
    FakeControl& pan = host.addTrackControl(TargetKind::trackPan, "T", "Drums");
    FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T", "Drums");
    FakeControl& mode = host.addFxParameter("T", "F", 1, "Mode", "Comp");
    FakeControl& send = host.addSendControl(TargetKind::sendPan, "T", "D");
    // Set on the control, so the send target below is left out until its policy changes.
    send.automated = true;
    CapturedTarget hidden = continuousTarget(pan, 0.0, 1.0, 0.5);
    hidden.hidden = true;
    AdjustTargetList list;
    list.targets = {
        continuousTarget(pan, 0.25, 0.75, 0.5),
        continuousTarget(volume, 0.5, 0.5, 0.5),
        discreteTarget(mode, {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 2.0)}, 0.25),
        continuousTarget(send, 0.25, 0.75, 0.5),
        hidden,
    };
    // Pan (0.25 to 0.75) and mode (two positive pills) count. Volume has the single value 0.5, the
    // send is automated, and the last target is hidden despite its full range.
    EXPECT_EQ(varyingTargetCount(list, host), 2);
    // Index 3 is the send target, so reordering the list above would change the wrong one. Its
    // range now counts, raising 2 to 3.
    list.targets[3].automationPolicy = AutomationTargetPolicy::writeListenWindow;
    EXPECT_EQ(varyingTargetCount(list, host), 3);
    EXPECT_EQ(varyingTargetCount(AdjustTargetList{}, host), 0);
}

} // namespace
} // namespace tonvik
