/*
 * Drives a ListenRunCoordinator over a fake host to pin down when an audition can be resumed, when
 * an unfinished pass can be extended, and what a refused or repeated resume leaves untouched.
 * Scenes are brought into a state by fixture steps, then a check is asked through the test access
 * or a command is given to the coordinator. Most tests are tables whose arrange functions run in a
 * fresh scene for each case. Some checks are also interrupted at successive host calls, by moving
 * the project ground or raising its generation, to see that the answer or the project values stay
 * right.
 */
#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"
#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::CoordinatorScene;
using fixture::PreparedRunScene;

// The refusals are compared word for word with what the resume check returns, so a change of
// wording there has to be made here too. An empty refusal means that the resume is allowed.
constexpr const char* kOriginUnavailable =
    "Audition resume refused: Candidate Preview origin is unavailable.";
constexpr const char* kDecisionStale =
    "Audition resume refused: the exact Listen decision identity is stale.";
constexpr const char* kBeforeStale =
    "Audition resume refused: exact Before media or revision is stale.";
constexpr const char* kCandidateStale =
    "Audition resume refused: exact candidate ID, revision, or media is stale.";
constexpr const char* kBaselineMediaStale =
    "Audition resume refused: exact Baseline Match media is stale.";
constexpr const char* kResumeInterrupted = "Audition resume validation interrupted.";

// Gives the record itself, not a copy, so that a case can change its id or revision in place. The
// index is read from the run at each call, so call it only after the run has reached the match
// that is meant.
CandidateRecord& heardRecord(CoordinatorScene& scene) {
    return scene.access().renderedRecord(scene.run().currentCandidateIndex());
}

// A run prepared with an FX's Wet control the host resolves among its bindings; extending the
// first pass needs every prepared Wet control still there.
void prepareWithWetControl(CoordinatorScene& scene) {
    fake::FakeControl& wet = scene.host.addFxWet("T", "F", "EQ");
    wet.value = 1.0;
    CapturedTarget target = wet.capture;
    // The search setup goes on a copy of the control's capture. The last of the three resolved
    // values, 1.0, is the value the control was given above.
    target.searchSetup = TargetSearchSetup{TargetSearchMode::continuous,
                                           ContinuousSearchSetup{scene.resolved(target, 0.1),
                                                                 scene.resolved(target, 0.9),
                                                                 scene.resolved(target, 1.0)},
                                           std::nullopt};
    const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, scene.host);
    // The plan is optional and is dereferenced just below, so an unresolved plan has to stop the
    // scene here.
    fixture::require(plan.has_value(), "the Wet plan does not resolve");
    ListenRunPreparationCommand command = scene.preparationCommand();
    // The Wet binding is added last on purpose of order: the case that makes the prepared Wet
    // control vanish finds it again with preparationBindings().back(). Adding another binding
    // after it would make that case hit the wrong control.
    command.bindings.push_back({*plan, target.identity, AutomationTargetPolicy::excludeAutomated});
    fixture::require(scene.coordinator->prepareCandidates(command).status ==
                         ListenRunCommandStatus::applied,
                     "the preparation is refused");
}

// A freshly prepared scene has four candidates in two matches, so dropping both sides twice leaves
// no contender at all. Called after a vote it would mean something else.
void dropEveryMatch(CoordinatorScene& scene) {
    scene.dropBoth();
    scene.dropBoth();
}

// The audition heard with the transport playing, a vote's fade-out through, the next match
// fading in.
void fadeIn(CoordinatorScene& scene) {
    scene.beginAudition();
    scene.playTransport();
    scene.coordinator->voteCurrentCandidate(nullptr);
    // Each tick moves the transition on. The loop relies on the vote having started one, since
    // only the fadeIn phase ends it; that is why the transport is set playing before the vote.
    while (scene.snapshot().transitionPhase != ListenRunTransitionPhase::fadeIn) {
        scene.tick();
    }
}

// Asks the resume check directly for its refusal text, one fresh scene for each case. The stale
// cases first enter the preview and then change one thing under it, so the refusal names the part
// that no longer matches: the decision, the candidate, Before, or the media of the Baseline Match.
TEST(ListenRunCoordinatorResume, ALivePreviewHandsBackOnlyToTheDecisionItCameFrom) {
    struct Case {
        const char* name;
        std::function<void(CoordinatorScene&)> arrange;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"no preview", {}, kOriginUnavailable},
        {"the candidate now heard", [](CoordinatorScene& s) { s.enterLivePreview(); }, ""},
        {"the run voted on since",
         [](CoordinatorScene& s) {
             s.enterLivePreview();
             // The vote goes to the run itself and not through the coordinator's vote command. The
             // preview stays live meanwhile, which is why the answer is a stale decision and not
             // an unavailable origin.
             s.access().changeRunUnderPreview([](PreparedListenRun& r) {
                 fixture::require(r.voteCurrentCandidate(), "no vote");
             });
         },
         kDecisionStale},
        {"the other side heard since",
         [](CoordinatorScene& s) {
             s.enterLivePreview();
             s.access().changeRunUnderPreview(
                 [](PreparedListenRun& r) { r.toggleCurrentCandidate(); });
         },
         kDecisionStale},
        {"another record under the decision",
         [](CoordinatorScene& s) {
             s.enterLivePreview();
             // A different id counts as another decision, not as a stale candidate. Compare the
             // next case, where the id stays and only the revision changes, which is answered with
             // kCandidateStale.
             heardRecord(s).candidateId = 99;
         },
         kDecisionStale},
        {"the candidate rendered again",
         [](CoordinatorScene& s) {
             s.enterLivePreview();
             heardRecord(s).auditionRevision = 2;
         },
         kCandidateStale},
        {"the candidate's render gone",
         [](CoordinatorScene& s) {
             s.enterLivePreview();
             // Takes the render from the host while the record keeps its handle: the check has to
             // ask the host whether the media is still there and cannot rely on the handle being
             // set.
             s.host.media.retainedRenders.erase(*heardRecord(s).renderHandle);
         },
         kCandidateStale},
        {"Before in the Baseline Match",
         [](CoordinatorScene& s) {
             s.startSoleContendersBaselineMatch();
             s.enterLivePreview(ListenRunPreviewChoice::before);
         },
         ""},
        {"Before's render gone",
         [](CoordinatorScene& s) {
             s.startSoleContendersBaselineMatch();
             s.enterLivePreview(ListenRunPreviewChoice::before);
             s.host.media.baselineRetained = false;
         },
         kBeforeStale},
        {"the Baseline Match candidate without Before's render",
         [](CoordinatorScene& s) {
             s.startSoleContendersBaselineMatch();
             s.enterLivePreview(ListenRunPreviewChoice::selectedCandidate);
             // The same loss as in the case before, but with the candidate previewed. The
             // comparison needs both of its sides, so Before's missing render refuses the resume
             // here too, only with the text for the Baseline Match media.
             s.host.media.baselineRetained = false;
         },
         kBaselineMediaStale},
        {"the tournament winner",
         [](CoordinatorScene& s) {
             s.decideTournament();
             s.enterLivePreview();
         },
         ""},
        {"the tournament winner, its tournament started over",
         [](CoordinatorScene& s) {
             s.decideTournament();
             s.enterLivePreview();
             s.access().changeRunUnderPreview([](PreparedListenRun& r) {
                 // Breaking the tournament and starting it again puts the run back into matches,
                 // so the winner that was previewed is no longer the decision in force.
                 r.breakTournamentForRefinement();
                 r.startTournament();
             });
         },
         kDecisionStale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(true, c.arrange);
        EXPECT_EQ(scene.access().previewAuditionResumeRefusal(), c.refusal);
        // The offered action is compared with the check only while a preview is live. Without one
        // the two may differ: the first case is refused with kOriginUnavailable, although a plain
        // first pass counts as resumable.
        if (scene.snapshot().preview.liveApplyActive) {
            const bool offered =
                (scene.snapshot().availableActions & kListenActionResumeAudition) != 0;
            EXPECT_EQ(offered, c.refusal.empty()) << "the preview offers what it checks";
        }
    }
}

// Runs the check once on steady ground to learn which host calls it makes, then repeats it with
// the ground moved at places among those calls. Each repeat must report the interruption instead
// of a refusal, or a permission, based on answers from two different grounds.
TEST(ListenRunCoordinatorResume, AResumeCheckThatLosesTheGroundSaysSo) {
    CoordinatorScene scene;
    scene.prepare();
    scene.startSoleContendersBaselineMatch();
    scene.enterLivePreview(ListenRunPreviewChoice::selectedCandidate);
    const ListenRunCoordinatorTestAccess a = scene.access();
    // Marks where the check's own calls begin, so that the calls made while the scene was arranged
    // are not swept.
    const std::size_t mark = scene.host.calls.size();
    ASSERT_EQ(a.previewAuditionResumeRefusal(), "");
    const std::vector<std::string> calm(scene.host.calls.begin() + mark, scene.host.calls.end());
    // Makes sure that the sweep covers the question about the Baseline Match media; without this,
    // a check that no longer asked it would still pass.
    ASSERT_EQ(std::count(calm.begin(), calm.end(), "baselineAuditionAvailable"), 1);
    // A deque keeps references to its elements valid while it grows at the end, so each installed
    // move can go on looking at its own flag. A std::vector<bool> could not hand out such a
    // reference.
    std::deque<bool> armed;
    for (fake::GroundMove move : fake::groundMoves(calm)) {
        SCOPED_TRACE(move.label);
        // The move is numbered within the calm calls, while the host goes on counting from the
        // start of the scene. With 50 calls already recorded, a move at 3 has to become 53.
        move.call += scene.host.calls.size();
        fake::installGroundMove(scene.host, move, CoordinatorScene::kOtherProject,
                                armed.emplace_back(true));
        EXPECT_EQ(a.previewAuditionResumeRefusal(), kResumeInterrupted);
        // Disarmed before the source project is brought back, so that an old move cannot fire
        // during a later round. The switch then gives the next round the ground it expects.
        armed.back() = false;
        scene.host.switchToProject(CoordinatorScene::kSourceProject);
    }
}

// Extending adds to a first pass still under way, so it needs more than a resume does: both
// renders of the current match, no transition or recovery, an unchanged mix state, and the
// prepared targets still readable. Each case takes away one of these, or is one of the states in
// which all of them hold.
TEST(ListenRunCoordinatorResume, AnUnfinishedIterationExtendsOnlyWhileItsMatchStillStands) {
    struct Case {
        const char* name;
        std::function<void(CoordinatorScene&)> arrange;
        bool extendable;
    };
    const std::vector<Case> cases = {
        {"first pass", {}, true},
        {"first pass, previewing the heard candidate",
         [](CoordinatorScene& s) { s.enterLivePreview(); }, true},
        {"previewing, the other side's render gone",
         [](CoordinatorScene& s) {
             s.enterLivePreview();
             const PreparedListenRun& r = s.run();
             const std::int32_t other =
                 r.currentSide() == 0 ? r.currentMatchIndexB() : r.currentMatchIndexA();
             s.host.media.retainedRenders.erase(*s.record(other).renderHandle);
         },
         false},
        {"previewing, the heard candidate rendered again",
         [](CoordinatorScene& s) {
             s.enterLivePreview();
             heardRecord(s).auditionRevision = 2;
         },
         false},
        {"tournament", [](CoordinatorScene& s) { s.finishFirstPass(); }, false},
        {"recovery pending",
         [](CoordinatorScene& s) { s.coordinator->projectLifecycleChange(true); }, false},
        {"fading", fadeIn, false},
        {"stale routing", [](CoordinatorScene& s) { s.host.audition.staleRecoveryRequired = true; },
         false},
        {"solo or mute changed since",
         [](CoordinatorScene& s) {
             // Added after the preparation, for the same "T" that the Wet control was added under,
             // so the mix state now differs from the one the candidates were prepared with.
             s.host.activeProject().trackMixStates.push_back({"T", true, 0});
         },
         false},
        {"the prepared Wet control gone",
         [](CoordinatorScene& s) {
             // Empties the value of the last binding's control, which is the Wet control that
             // prepareWithWetControl put there.
             s.host.control(s.access().preparationBindings().back().target).value.reset();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        // The scene is told not to prepare, because prepareWithWetControl does it with the extra
        // binding. The case's own step has to come after that, as it works on a prepared run.
        scene.arrange(false, [&c](CoordinatorScene& s) {
            prepareWithWetControl(s);
            // The first case has no arrange function, and calling an empty std::function throws.
            if (c.arrange) {
                c.arrange(s);
            }
        });
        EXPECT_EQ(scene.access().canExtendUnfinishedIteration(), c.extendable);
    }
}

// Starts from the resolution of a real preview and changes one field of its origin at a time. Any
// single difference must make the preview no longer current for the unfinished pass.
TEST(ListenRunCoordinatorResume, APreviewStaysCurrentForTheHeardCandidateOnly) {
    CoordinatorScene scene;
    scene.prepare();
    scene.enterLivePreview();
    // A copy, so the changes below never reach the live preview. Dereferencing relies on
    // enterLivePreview having left an active resolution.
    const PreviewResolution current = *scene.access().preview().activeResolution();
    struct Case {
        const char* name;
        std::function<void(PreviewResolution&)> change;
    };
    const std::vector<Case> cases = {
        {"Before", [](PreviewResolution& r) { r.origin.kind = PreviewKind::before; }},
        {"in a tournament",
         [](PreviewResolution& r) { r.origin.sourceMode = PreviewSourceMode::tournament; }},
        {"of a tournament match",
         [](PreviewResolution& r) {
             r.origin.decisionState = PreviewDecisionState::tournamentMatch;
         }},
        {"of another decision", [](PreviewResolution& r) { ++r.origin.decisionIdentity; }},
        {"of a tournament round", [](PreviewResolution& r) { r.origin.tournamentRound = 1; }},
        {"of the other side",
         [](PreviewResolution& r) {
             // Flips the side instead of setting a fixed one, so that the case differs whichever
             // side is being heard.
             r.origin.side = r.origin.side == ProbeCandidateSide::A ? ProbeCandidateSide::B
                                                                    : ProbeCandidateSide::A;
         }},
        {"of another candidate id", [](PreviewResolution& r) { r.origin.candidateId = 99; }},
        {"of another record", [](PreviewResolution& r) { r.origin.candidate.candidateId = 99; }},
        {"of another number", [](PreviewResolution& r) { ++r.origin.candidate.candidateNumber; }},
        {"of another revision", [](PreviewResolution& r) { ++r.origin.auditionRevision; }},
        {"of another record revision",
         [](PreviewResolution& r) { ++r.origin.candidate.auditionRevision; }},
    };
    // The unchanged resolution has to pass first; otherwise the failures below could have some
    // other cause than the changed field.
    EXPECT_TRUE(scene.access().unfinishedIterationPreviewCurrent(current));
    for (const Case& c : cases) {
        // Each case starts again from the untouched copy, so changes do not add up. The candidate
        // id and the revision are each held twice, in the origin and in its candidate record, and
        // each copy is changed alone to show that both are compared.
        PreviewResolution changed = current;
        c.change(changed);
        EXPECT_FALSE(scene.access().unfinishedIterationPreviewCurrent(changed)) << c.name;
    }
}

// Follows hasResumableRun along the decisions a run can take. It is true while there are matches
// to hear, and false with nothing prepared, a stale set, a live preview, a selection awaiting
// confirmation, or no comparison left.
TEST(ListenRunCoordinatorResume, ResumingFollowsTheRunThroughItsDecisions) {
    struct Case {
        const char* name;
        bool prepared = true;
        std::function<void(CoordinatorScene&)> arrange;
        bool resumable;
    };
    const std::vector<Case> cases = {
        {"nothing prepared", false, {}, false},
        {"first pass", true, {}, true},
        {"first pass, stale set", true, [](CoordinatorScene& s) { s.hideHeardTarget(); }, false},
        {"first pass, previewing", true, [](CoordinatorScene& s) { s.enterLivePreview(); }, false},
        {"sole contender", true, [](CoordinatorScene& s) { s.leaveSoleContender(); }, false},
        {"sole contender's Baseline Match", true,
         [](CoordinatorScene& s) { s.startSoleContendersBaselineMatch(); }, true},
        {"Baseline Match, a selection pending", true,
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(false); }, false},
        {"Baseline Match kept Before", true,
         [](CoordinatorScene& s) {
             s.selectInSoleContendersBaselineMatch(false);
             s.access().confirmBeforeSelection();
         },
         false},
        {"Baseline Match dropped", true,
         [](CoordinatorScene& s) {
             s.startSoleContendersBaselineMatch();
             s.dropBoth();
         },
         false},
        {"Baseline Match chose the candidate", true,
         [](CoordinatorScene& s) {
             s.selectInSoleContendersBaselineMatch(true);
             // True here does not promise that the next resumeAudition is applied: from this same
             // state, without a preview, the command is rejected because the Baseline Match needs
             // an explicit decision.
             s.access().confirmCandidateSelection();
         },
         true},
        {"tournament", true, [](CoordinatorScene& s) { s.finishFirstPass(); }, true},
        {"tournament broken for a refinement", true,
         [](CoordinatorScene& s) {
             s.finishFirstPass();
             s.access().breakTournamentForRefinement();
         },
         true},
        {"no contender", true, dropEveryMatch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(c.prepared, c.arrange);
        EXPECT_EQ(scene.coordinator->hasResumableRun(), c.resumable);
    }
}

// Resume is offered while the audition plays (the vote needs it): pressing it again leaves the
// audition playing as it is, and never throws the comparison away.
TEST(ListenRunCoordinatorResume, ResumingWhileTheAuditionPlaysKeepsItPlaying) {
    struct Case {
        const char* name;
        std::function<void(PreparedRunScene&)> arrange;
    };
    const auto hearFirstPass = [](PreparedRunScene& s) { s.playAudition(0.2); };
    const std::vector<Case> cases = {
        {"the first fade-in runs",
         [](PreparedRunScene& s) {
             s.host.settings.matchFadeDurationSeconds = 0.2;
             s.prepare();
             fixture::require(s.coordinator->resumeAudition().status ==
                                  ListenRunCommandStatus::applied,
                              "the audition does not resume");
             // The transport starts only after the resume, so the fade-in is already armed when
             // the tick first sees it playing. It loops over the listen window and begins at its
             // start.
             s.host.transport = {.readable = true,
                                 .playing = true,
                                 .position = s.window.start,
                                 .loopRange = ListenTimeRange{s.window.start, s.window.end},
                                 .repeat = true};
             s.tick();
         }},
        {"the first pass plays", hearFirstPass},
        {"a match fades in after a vote",
         [hearFirstPass](PreparedRunScene& s) {
             hearFirstPass(s);
             s.coordinator->voteCurrentCandidate(nullptr);
             while (s.snapshot().transitionPhase != ListenRunTransitionPhase::fadeIn) {
                 s.tick();
             }
         }},
        {"the Baseline Match plays",
         [hearFirstPass](PreparedRunScene& s) {
             hearFirstPass(s);
             // Voting for one side of the first match and dropping the second leaves a single
             // contender, which is what a Baseline Match is started from. The ticks let the
             // transition pass before that start.
             s.voteForSide(0);
             s.coordinator->dropBoth();
             s.tickThrough();
             fixture::require(s.coordinator->startBaselineMatch().status ==
                                  ListenRunCommandStatus::applied,
                              "the Baseline Match does not start");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRunScene scene;
        c.arrange(scene);
        ASSERT_TRUE(scene.snapshot().outputActive);
        // Taken before the second resume: the loaded pair, the number of gain writes and the
        // fading state together show whether that resume reloaded, rescaled or restarted anything.
        const std::optional<std::pair<std::int32_t, std::int32_t>> pair =
            scene.host.audition.loadedPair;
        const std::size_t gainWrites = scene.host.audition.gainScaleWrites.size();
        const bool fading = scene.coordinator->matchTransitionInProgress();

        const ListenRunCommandResult resumed = scene.coordinator->resumeAudition();
        EXPECT_EQ(resumed.status, ListenRunCommandStatus::applied) << resumed.message;
        EXPECT_EQ(resumed.message, "Audition resumed.");
        EXPECT_TRUE(scene.run().hasPreparedCandidates());
        EXPECT_TRUE(scene.snapshot().outputActive);
        EXPECT_EQ(scene.host.audition.loadedPair, pair);
        EXPECT_EQ(scene.host.audition.gainScaleWrites.size(), gainWrites);
        EXPECT_EQ(scene.coordinator->matchTransitionInProgress(), fading);
        // Lets a fade that was still running come to its end, then votes, to show that the run
        // still takes decisions after the repeated resume.
        scene.tickThrough();
        EXPECT_EQ(scene.coordinator->voteCurrentCandidate(nullptr).status,
                  ListenRunCommandStatus::applied);
    }
}

// A single contender's decision, and a Baseline Match that chose its candidate, have no blind
// pair left to hear: resuming is refused and the run, and a Live Preview of it, stay as they are.
TEST(ListenRunCoordinatorResume, ADecisionWithNoBlindPairRefusesToResumeAndKeepsTheRun) {
    struct Case {
        const char* name;
        std::function<void(CoordinatorScene&)> arrange;
        std::optional<ListenRunPreviewChoice> preview;
    };
    const auto soleContender = [](CoordinatorScene& s) { s.leaveSoleContender(); };
    // Chosen, not applied: Apply Winner would have changed the project.
    const auto candidateChosen = [](CoordinatorScene& s) {
        // The selection alone still waits for an answer. Confirming it is what makes the candidate
        // the chosen one.
        s.selectInSoleContendersBaselineMatch(true);
        s.access().confirmCandidateSelection();
    };
    const std::vector<Case> cases = {
        {"sole contender, no preview", soleContender, std::nullopt},
        {"sole contender previewed", soleContender, ListenRunPreviewChoice::heardSide},
        {"sole contender previewed as the selection", soleContender,
         ListenRunPreviewChoice::selectedCandidate},
        {"Baseline Match chose the candidate, no preview", candidateChosen, std::nullopt},
        {"Baseline Match chose the candidate, previewed", candidateChosen,
         ListenRunPreviewChoice::heardSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(true, c.arrange);
        if (c.preview) {
            const ListenRunCommandResult entered = scene.coordinator->enterPreview(*c.preview);
            ASSERT_EQ(entered.status, ListenRunCommandStatus::applied) << entered.message;
            // The live preview must not offer an action that the command below would reject.
            EXPECT_EQ(scene.snapshot().availableActions & kListenActionResumeAudition, 0u);
        }
        // Read after the preview was entered, so for the previewed cases these are the previewed
        // values. Equality after the rejected resume shows that it did not take the preview back.
        const std::vector<double> values = scene.projectValues();

        const ListenRunCommandResult resumed = scene.coordinator->resumeAudition();
        EXPECT_EQ(resumed.status, ListenRunCommandStatus::rejected);
        EXPECT_EQ(resumed.message, "Baseline Match requires the explicit decision action.");
        EXPECT_TRUE(scene.run().hasPreparedCandidates());
        EXPECT_EQ(scene.snapshot().preview.liveApplyActive, c.preview.has_value());
        EXPECT_EQ(scene.projectValues(), values);
    }
}

// An applied preview whose commit was interrupted leaves the commit's rollback pending; a
// resume from the preview takes the commit back before it puts the preview back, so that the
// project ends as it was before the preview, not with the previewed values.
TEST(ListenRunCoordinatorResume, AResumeAfterAnInterruptedPreviewCommitRollsTheCommitBackFirst) {
    std::size_t pendingRollbacks = 0;
    // Each round interrupts one call later, in a new scene. If applying makes 12 calls, rounds 1
    // to 12 raise the generation during it, and round 13 finds its call was never reached and ends
    // the loop.
    for (std::size_t n = 1;; ++n) {
        SCOPED_TRACE("generation raised after call " + std::to_string(n));
        PreparedRunScene scene;
        // Read before the preparation and the preview, so these are the project's own values, to
        // which both the resume and the cancel have to lead back.
        const std::vector<double> before = scene.projectValues();
        scene.prepare();
        ASSERT_EQ(scene.coordinator->resumeAudition().status, ListenRunCommandStatus::applied);
        ASSERT_EQ(scene.coordinator->enterPreview(ListenRunPreviewChoice::heardSide).status,
                  ListenRunCommandStatus::applied);
        // Cleared so that n counts from the first call of the apply, and the size compared below
        // holds only that command's calls.
        scene.host.calls.clear();
        scene.host.raiseGenerationAfterCall(n);
        // The result is not checked, because it depends on where the interruption falls. The
        // recovery kind in the snapshot decides whether the round is of interest.
        scene.coordinator->applyPreviewCandidate(true);
        if (n > scene.host.calls.size()) {
            break;
        }
        if (scene.snapshot().recoveryKind != ListenRunRecoveryKind::winnerRollbackPending) {
            continue;
        }
        ++pendingRollbacks;
        const ListenRunCommandResult resumed = scene.coordinator->resumeAudition();
        EXPECT_EQ(resumed.status, ListenRunCommandStatus::applied) << resumed.message;
        EXPECT_FALSE(scene.access().winnerApply().pendingRollback());
        EXPECT_EQ(scene.projectValues(), before);
        // Cancelling after the resume must find nothing more to undo: the values stay the same and
        // the host has no rollback left over.
        scene.coordinator->cancelRun();
        EXPECT_EQ(scene.projectValues(), before);
        EXPECT_TRUE(scene.host.winner.rollbacks.empty());
    }
    // Without this count the test would pass even if no interruption ever reached the state it is
    // about.
    EXPECT_GT(pendingRollbacks, 0u) << "no interruption left the commit's rollback pending";
}

} // namespace
} // namespace tonvik
