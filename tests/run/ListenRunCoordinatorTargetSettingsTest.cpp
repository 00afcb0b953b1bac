/*
 * Checks what happens to an existing listen run when target settings or target visibility change.
 * Table rows arrange a scene, record its state, run one change and compare status, message, saved
 * flag and, where asked, the whole state. Settings changes and visibility changes go through
 * different coordinator calls but are brought to one result type so that they share the table. The
 * rows turn on whether candidates were already heard with the target, since that decides between a
 * stale set and one that can be filled in. A separate test covers which target ids count as having
 * prepared variation.
 */
#include "tests/run/TargetChangeFixtures.h"

#include "model/AdjustTargetText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::TargetChangeScene;
using fixture::TargetChangeState;
using Change = ListenRunTargetSettingsChange;

// Expected when the project changes in the middle of a change: the coordinator reports a recovery
// instead of a rejection.
constexpr const char* kInterrupted =
    "Target settings interrupted by a project or control-context change; restore pending Listen "
    "state in its source project.";
constexpr const char* kStaleNotice =
    "Prepared Candidate Set is stale because targets whose variation was heard are hidden";

// The change the panel sends with the coordinator's targets, edited first when asked.
ListenRunTargetVisibilityResult
settingsChange(TargetChangeScene& s, Change change, std::vector<std::string> fillIds = {},
               std::string targetId = {},
               const std::function<void(AdjustTargetList&)>& edit = nullptr) {
    // The list is a copy, so an edit reaches the coordinator only through the command, as it would
    // from the panel.
    ListenRunTargetSettingsCommand command;
    command.targets = s.access().targets();
    if (edit) {
        edit(command.targets);
    }
    command.change = change;
    command.targetId = std::move(targetId);
    command.fillTargetIds = std::move(fillIds);
    // The settings call returns no saved flag, so false is filled in. The table relies on it: only
    // the two visibility messages go with saved being true.
    return {s.coordinator->targetSettingsChanged(command), false};
}

// Returns a reference into the record, so the record must outlive its use. A missing id throws,
// which keeps a wrong setup from passing as an ordinary value.
const CandidateTargetValue& valueOf(const CandidateRecord& record, const std::string& id) {
    for (const CandidateTargetValue& value : record.values) {
        if (value.targetId == id) {
            return value;
        }
    }
    throw std::logic_error("the record has no value for the target");
}

// Every committed record holds the target at its Before value, filled in later.
void expectFilledWithBefore(TargetChangeScene& s, std::size_t k) {
    const CandidateTargetPlan& plan = s.access().committed().plans.at(k);
    for (const CandidateRecord& record : s.access().committed().records) {
        const CandidateTargetValue& value = valueOf(record, s.id(k));
        // Unconfirmed marks a value that was added afterwards, as opposed to one the candidate was
        // prepared with.
        EXPECT_EQ(value.status, CandidateTargetValueStatus::unconfirmed);
        EXPECT_EQ(value.value.normalizedCoordinate, plan.before.normalizedCoordinate);
    }
}

struct SettingsCase {
    const char* name;
    // Arranges the scene and runs the change; the state before is taken after the arrangement.
    std::function<void(TargetChangeScene&)> arrange;
    // Runs the one change under test. Whatever it needs beforehand belongs into arrange, or the
    // comparison with the earlier state would include it.
    std::function<ListenRunTargetVisibilityResult(TargetChangeScene&)> change;
    ListenRunCommandStatus status;
    const char* message;
    // True when the change must leave the recorded state exactly as it was, as for refused and
    // interrupted changes.
    bool unchanged;
    // Optional further expectations; it receives the earlier state for comparing single parts of
    // it.
    std::function<void(TargetChangeScene&, const TargetChangeState& before)> check;
};

TEST(ListenRunCoordinatorTargetSettings, ChangesWhileARunExists) {
    const std::vector<SettingsCase> cases = {
        {"rebase of an unknown id", nullptr,
         [](TargetChangeScene& s) { return settingsChange(s, Change::rebaseTarget, {}, "nope"); },
         ListenRunCommandStatus::rejected,
         "Target setting change could not resolve the edited search setup.", true, nullptr},
        {"rebase of an edited range", nullptr,
         [](TargetChangeScene& s) {
             return settingsChange(s, Change::rebaseTarget, {}, s.id(1), [&s](AdjustTargetList& l) {
                 CapturedTarget& edited = l.targets.at(1);
                 // Only the second target's minimum is raised to 0.25. The new bound must reach
                 // both the committed plan and the preparation binding, while the first target
                 // keeps its 0.1 and the records stay as they are.
                 edited.searchSetup->continuous->minimum = s.resolved(edited, 0.25);
             });
         },
         ListenRunCommandStatus::applied, "Target search setting rebased.", false,
         [](TargetChangeScene& s, const TargetChangeState& before) {
             ListenRunCoordinatorTestAccess a = s.access();
             EXPECT_EQ(a.committed().plans.at(1).searchSetup.continuous->minimum.value, 0.25);
             EXPECT_EQ(a.preparationBindings().at(1).plan.searchSetup.continuous->minimum.value,
                       0.25);
             EXPECT_EQ(a.committed().plans.at(0).searchSetup.continuous->minimum.value, 0.1);
             EXPECT_EQ(a.committed().records, before.records);
         }},
        {"synchronize with an unreadable target",
         [](TargetChangeScene& s) { s.controls[2]->value = std::nullopt; },
         [](TargetChangeScene& s) { return settingsChange(s, Change::synchronize); },
         ListenRunCommandStatus::rejected,
         "Target setting change refused: host mapping is unavailable.", true, nullptr},
        {"synchronize while the tab switches",
         [](TargetChangeScene& s) {
             // Counts from the calls already made, so the switch falls on the second reading after
             // this point. With 6 readings so far it happens after the 8th, when one target has
             // been read and the work is under way.
             s.host.afterNamedCall("getTargetValue", s.host.callCount("getTargetValue") + 2,
                                   [&s] { s.host.switchToProject(s.kOtherProject); });
         },
         [](TargetChangeScene& s) {
             ListenRunTargetVisibilityResult result = settingsChange(s, Change::synchronize);
             // Returns to the source project before the state is compared, because the run belongs
             // to it.
             s.host.switchToProject(s.kSourceProject);
             return result;
         },
         ListenRunCommandStatus::recovery, kInterrupted, true,
         [](TargetChangeScene& s, const TargetChangeState&) {
             // The state comparison passes for this row too, so the pending restoration is looked
             // for in the snapshot separately.
             EXPECT_EQ(s.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
         }},
        {"fill skips the stale ids", [](TargetChangeScene& s) { s.hide(1); },
         [](TargetChangeScene& s) {
             // Both ids are asked for, but the second belongs to the hidden, heard target. Its
             // values must equal the earlier ones in each record, while the first target receives
             // its Before value.
             return settingsChange(s, Change::fillCompatible, {s.id(0), s.id(1)});
         },
         ListenRunCommandStatus::applied, "Target/search settings synchronized.", false,
         [](TargetChangeScene& s, const TargetChangeState& before) {
             expectFilledWithBefore(s, 0);
             for (std::size_t r = 0; r < before.records.size(); ++r) {
                 EXPECT_EQ(valueOf(s.record(static_cast<std::int32_t>(r)), s.id(1)),
                           valueOf(before.records[r], s.id(1)));
             }
         }},
        {"hiding a heard target while playing",
         [](TargetChangeScene& s) {
             // A running audition and a moving transport are both needed to show that hiding a
             // heard target stops them. The position 3.5 must reappear in the pending transport.
             s.beginAudition();
             s.host.transport.playing = true;
             s.host.transport.position = 3.5;
         },
         [](TargetChangeScene& s) {
             return s.coordinator->changeTargetVisibility(s.visibilityCommand(0));
         },
         ListenRunCommandStatus::applied, "Target hidden.", false,
         [](TargetChangeScene& s, const TargetChangeState&) {
             ListenRunCoordinatorTestAccess a = s.access();
             EXPECT_FALSE(a.probe().outputActive());
             EXPECT_FALSE(s.host.transport.playing);
             ASSERT_TRUE(a.probe().pendingTransport().has_value());
             EXPECT_EQ(a.probe().pendingTransport()->position, 3.5);
             EXPECT_TRUE(s.snapshot().preparedSetStale);
             // The stale state is tied to the id of the hidden target, which is also what a later
             // fill goes by when it skips ids.
             EXPECT_EQ(a.staleHiddenTargetIds(), std::unordered_set<std::string>{s.id(0)});
             EXPECT_EQ(a.runNotice(), kStaleNotice);
             EXPECT_TRUE(s.snapshot().preparedSetStale);
             EXPECT_EQ(s.host.undoLog.back(),
                       (fake::FakeUndoEvent{false, "Tonvik: Hide Target", true, s.kSourceProject}));
             // Reads the project's stored text back, which shows that the hidden flag was saved
             // and that the stored list equals the one in memory.
             const AdjustTargetList stored =
                 deserializeAdjustTargets(*s.host.activeProject().storedTargetsText);
             EXPECT_TRUE(stored.targets.at(0).hidden);
             EXPECT_EQ(stored, a.targets());
         }},
        {"hiding a target no candidate was heard with",
         [](TargetChangeScene& s) { s.beginAudition(); },
         [](TargetChangeScene& s) {
             ListenRunTargetVisibilityCommand command = s.visibilityCommand(2);
             // With no heard ids in the command the hiding does no harm to the comparison: the
             // audition goes on and the set stays usable, and just the target's plan becomes
             // inactive.
             command.heardTargetIds.clear();
             return s.coordinator->changeTargetVisibility(command);
         },
         ListenRunCommandStatus::applied, "Target hidden.", false,
         [](TargetChangeScene& s, const TargetChangeState& before) {
             EXPECT_TRUE(s.snapshot().outputActive);
             EXPECT_FALSE(s.snapshot().preparedSetStale);
             EXPECT_TRUE(s.access().targets().targets.at(2).hidden);
             EXPECT_FALSE(s.access().committed().plans.at(2).active);
             // Only the signatures follow the plans; the heard values stay.
             for (std::size_t r = 0; r < before.records.size(); ++r) {
                 EXPECT_EQ(s.record(static_cast<std::int32_t>(r)).values, before.records[r].values);
             }
         }},
        {"unhiding while stale synchronizes only", [](TargetChangeScene& s) { s.hide(0); },
         [](TargetChangeScene& s) {
             // The target was heard before it was hidden, so unhiding it restores neither the
             // records nor the set: the records stay equal and the set remains stale.
             return s.coordinator->changeTargetVisibility(s.visibilityCommand(0, false));
         },
         ListenRunCommandStatus::applied, "Target unhidden.", false,
         [](TargetChangeScene& s, const TargetChangeState& before) {
             EXPECT_FALSE(s.access().targets().targets.at(0).hidden);
             EXPECT_EQ(s.access().committed().records, before.records);
             EXPECT_TRUE(s.snapshot().preparedSetStale);
             EXPECT_EQ(s.host.undoLog.back().label, "Tonvik: Unhide Target");
         }},
        {"unhiding fills the unhidden target's Before",
         [](TargetChangeScene& s) {
             ListenRunTargetVisibilityCommand command = s.visibilityCommand(1);
             // Hides the target without marking it as heard. The set therefore does not become
             // stale, and unhiding can fill in the Before value, unlike in the row above.
             command.heardTargetIds.clear();
             fixture::require(s.coordinator->changeTargetVisibility(command).saved,
                              "the hidden target is not saved");
         },
         [](TargetChangeScene& s) {
             return s.coordinator->changeTargetVisibility(s.visibilityCommand(1, false));
         },
         ListenRunCommandStatus::applied, "Target unhidden.", false,
         [](TargetChangeScene& s, const TargetChangeState&) {
             expectFilledWithBefore(s, 1);
             EXPECT_FALSE(s.snapshot().preparedSetStale);
         }},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TargetChangeScene scene;
        // Rows may leave arrange or check empty, and calling an empty std::function would throw.
        if (c.arrange) {
            c.arrange(scene);
        }
        // Taken after the arrangement, so the comparison covers the change alone.
        const TargetChangeState before = scene.state();
        const ListenRunTargetVisibilityResult result = c.change(scene);
        EXPECT_EQ(result.result.status, c.status);
        EXPECT_EQ(result.result.message, c.message);
        // Copied into a std::string because comparing the pointer with a literal would compare
        // addresses, not text.
        const std::string message = c.message;
        EXPECT_EQ(result.saved, message == "Target hidden." || message == "Target unhidden.");
        if (c.unchanged) {
            EXPECT_EQ(scene.state(), before);
        }
        if (c.check) {
            c.check(scene, before);
        }
    }
}

TEST(ListenRunCoordinatorTargetSettings, PreparedVariationCountsOnlyRenderedRecords) {
    TargetChangeScene scene;
    // The repeated id shows that the answer keeps order and duplicates and leaves out just the
    // unknown id: three ids go in and two come back.
    const std::vector<std::string> ids = {scene.id(0), "unknown", scene.id(0)};
    EXPECT_EQ(scene.coordinator->preparedVariationTargetIds(ids),
              (std::vector<std::string>{scene.id(0), scene.id(0)}));
    // Once the renders are forgotten the same ids yield nothing, although the targets themselves
    // still exist.
    scene.access().forgetRenders();
    EXPECT_TRUE(scene.coordinator->preparedVariationTargetIds(ids).empty());

    // A scene of the other kind, used as constructed, gives an empty answer even for one of its
    // own target ids.
    fixture::PreparedRunScene idle;
    EXPECT_TRUE(idle.coordinator->preparedVariationTargetIds({idle.id(0)}).empty());
}

} // namespace
} // namespace tonvik
