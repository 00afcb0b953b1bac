/*
 * Exercises the behaviour that HostAdapter supplies itself, on top of the operations an adapter
 * must implement. PureHost fills in those operations with fixed answers, so what a test sees
 * beyond them comes from the base class, while FakeHostAdapter adds projects, recorded calls and
 * hooks that change the project in the middle of an operation. The tests cover default answers,
 * mapping between target values and coordinates, the guard that notices a project change, and the
 * forwarding of renders and candidate handles. Several tests end by checking that operationDepth
 * is back at zero.
 */
#include "model/HostAdapter.h"

#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::kNaN;

// Overrides only what every adapter must implement, so the rest is the base behaviour.
class PureHost : public HostAdapter {
  public:
    // Read only while overrideCapabilities is set; until then a test may leave it at its defaults.
    TargetSearchCapabilities capabilities;
    bool overrideCapabilities = false;
    // Index pairs in the order they reached loadAuditionCandidatePair, which lets a test see what
    // the base class made of the handles it was given.
    std::vector<std::pair<std::int32_t, std::int32_t>> loadedPairs;
    // Counts calls of the two-argument render, the one that the longer overloads are expected to
    // end in.
    std::int32_t plainRenders = 0;
    bool renderResult = true;

    bool trackExists(const std::string&) override { return true; }
    std::optional<std::int32_t> findFxSlotByGuid(const std::string&, const std::string&) override {
        return 0;
    }
    bool fxSlotExists(const std::string&, std::int32_t) override { return true; }
    std::optional<std::int32_t> resolveSendSlot(const MixerSendAddress&) override { return 0; }
    bool targetHasAutomation(const TargetIdentity&) override { return false; }
    std::int32_t automationWriteCapability(const TargetIdentity&) override { return 0; }
    std::string automationWriteUnsupportedReason(const TargetIdentity&) override { return {}; }
    // The base getCandidateTargetValue is expected to give this same 0.5 in the table of defaults.
    std::optional<double> getTargetValue(const TargetIdentity&) override { return 0.5; }
    // The fixed text reappears in the resolved values below, which shows that the base class asks
    // the adapter for the label.
    std::string targetValueLabel(const TargetIdentity&, double) override { return "label"; }
    bool setTargetValue(const TargetIdentity&, double) override { return true; }
    bool applyWinnerValue(const TargetIdentity&, double, AutomationTargetPolicy,
                          const ResolvedListenWindow&) override {
        return true;
    }
    void dispatchTransportPlayStop() override {}
    std::optional<std::string> currentTouchedTargetStableId() override { return std::nullopt; }
    std::optional<CapturedTarget> captureLastTouchedTarget() override { return std::nullopt; }
    bool beginNativeMixerTargetWatch() override { return false; }
    std::optional<CapturedTarget> captureChangedNativeMixerTarget() override {
        return std::nullopt;
    }
    AdjustTargetList loadAdjustTargets() override { return {}; }
    bool saveAdjustTargets(const AdjustTargetList&) override { return true; }
    bool applyAuditionRoutingHandoff(const ResolvedListenWindow&) override { return true; }
    bool restoreAuditionRoutingHandoff() override { return true; }
    // The default of auditionRoutingInvariantHolds is compared with this answer, so here the
    // expected result is false.
    bool auditionRoutingHandoffActive() override { return false; }
    bool selectAuditionCandidate(ProbeCandidateSide) override { return true; }
    using HostAdapter::renderProbeCandidates;
    // An override hides the base overloads of the same name. The using declaration above brings
    // them back; without it the longer render calls would not compile on a PureHost.
    bool renderProbeCandidates(const LiveCandidateValueLists&,
                               const ResolvedListenWindow&) override {
        ++plainRenders;
        return renderResult;
    }
    bool loadAuditionCandidatePair(std::int32_t first, std::int32_t second) override {
        loadedPairs.emplace_back(first, second);
        return true;
    }
    bool clearAuditionRenderMedia() override { return true; }

    // Falls back to the base class, so the table of defaults still tests the base answer although
    // this class overrides the method.
    TargetSearchCapabilities targetSearchCapabilities(const TargetIdentity& target) override {
        return overrideCapabilities ? capabilities : HostAdapter::targetSearchCapabilities(target);
    }
};

// Asks whether a call compiles instead of making it. Inside a concept an ill-formed call yields
// false, whereas written directly in a test it would stop the build.
template <typename Host>
concept TakesLevelsInOrder =
    requires(Host& host) { host.setRetainedAuditionLevel(-14.0, -12.0, true); };
// A double converts to bool and a bool to double without a cast, so an ordinary (double, double,
// bool) signature would accept this swapped order.
template <typename Host>
concept TakesFlagSecond =
    requires(Host& host) { host.setRetainedAuditionLevel(-14.0, true, -12.0); };
// Integers convert to double just as silently, so this too is false only if the method refuses
// converted arguments.
template <typename Host>
concept TakesIntegerLevels =
    requires(Host& host) { host.setRetainedAuditionLevel(-14, -12, true); };
// The correct order has to be accepted as well; otherwise the negative checks that follow would
// also pass for a method that cannot be called at all.
static_assert(TakesLevelsInOrder<HostAdapter>);
static_assert(!TakesFlagSecond<HostAdapter> && !TakesIntegerLevels<HostAdapter>,
              "a swapped or converted audition level must not compile");

const TargetIdentity kTarget = fixture::trackIdentity(TargetKind::trackPan, "T");
const ResolvedListenWindow kWindow{};

// Each row pairs an operation name with a condition that is true when the base default is as
// expected. Many rows are negated because the default is false or an empty optional, so a leading
// exclamation mark means that the operation reports nothing done or nothing found. Adding a base
// default means adding a row; changing one means changing its condition here.
TEST(HostAdapterBase, DefaultsOfEveryOperationWithABaseBehaviour) {
    PureHost host;
    const NormGainStageIdentity stage;
    const FxInstanceReference fx;
    const CandidateAppliedGainRequest off;
    // The lambdas capture by reference and run only in the loop below, while host and the
    // arguments above are still alive. They share one host, so the rows should not depend on state
    // left by earlier ones.
    const struct {
        const char* operation;
        std::function<bool()> holds;
    } cases[] = {
        {"discoverNormGainStage",
         [&] {
             const NormGainStageDiscovery d = host.discoverNormGainStage();
             return d.status == NormGainStageDiscoveryStatus::none && !d.identity;
         }},
        {"additionalNormGainStageCount", [&] { return host.additionalNormGainStageCount() == 0; }},
        {"appendNormGainStageToMaster", [&] { return !host.appendNormGainStageToMaster(); }},
        {"removeInsertedNormGainStage", [&] { return !host.removeInsertedNormGainStage(stage); }},
        {"beginWinnerApplyUndo", [&] { return host.beginWinnerApplyUndo(7); }},
        {"resolveNormGainStage", [&] { return !host.resolveNormGainStage(stage); }},
        {"readNormGainStageState", [&] { return !host.readNormGainStageState(stage); }},
        {"setNormGainStageGainDb", [&] { return !host.setNormGainStageGainDb(stage, 1.0); }},
        {"restoreNormGainStageGain",
         [&] { return !host.restoreNormGainStageGainAfterTemporaryPreview(stage, 1.0); }},
        {"setNormGainStageEnabled", [&] { return !host.setNormGainStageEnabled(stage, true); }},
        {"restoreNormGainStageEnabled",
         [&] { return !host.restoreNormGainStageEnabledAfterTemporaryBypass(stage, true); }},
        {"enumerateEligibleFxInstances",
         [&] { return host.enumerateEligibleFxInstances().empty(); }},
        {"revalidateFxInstance", [&] { return !host.revalidateFxInstance(fx); }},
        {"fxParameterIdent", [&] { return !host.fxParameterIdent(fx, 0); }},
        {"fxParameterFromIdent", [&] { return !host.fxParameterFromIdent(fx, ":wet"); }},
        {"captureFxProcessorState", [&] { return !host.captureFxProcessorState(fx); }},
        {"applyFxProcessorState", [&] { return !host.applyFxProcessorState(fx, {}); }},
        {"userResourcePath", [&] { return !host.userResourcePath(); }},
        {"currentProjectIdentity", [&] { return host.currentProjectIdentity() == 0; }},
        {"projectDisplayName", [&] { return host.projectDisplayName(0).empty(); }},
        {"activateProject", [&] { return !host.activateProject(0); }},
        {"currentTrackName", [&] { return host.currentTrackName(kTarget).empty(); }},
        {"enumerateProjectTargetBrowser",
         [&] { return host.enumerateProjectTargetBrowser().leaves.empty(); }},
        {"projectTargetBrowserRevision", [&] { return !host.projectTargetBrowserRevision(); }},
        {"targetSearchCapabilities",
         [&] { return host.targetSearchCapabilities(kTarget) == TargetSearchCapabilities{}; }},
        {"reliableDiscreteTargetValues",
         [&] { return host.reliableDiscreteTargetValues(kTarget).empty(); }},
        {"captureCandidateValueRollback",
         [&] {
             return host.captureCandidateValueRollback(
                 kTarget, 0.5, AutomationTargetPolicy::excludeAutomated, kWindow);
         }},
        {"getCandidateTargetValue",
         [&] {
             // Equals what PureHost::getTargetValue returns.
             return host.getCandidateTargetValue(kTarget, AutomationTargetPolicy::excludeAutomated,
                                                 kWindow) == 0.5;
         }},
        {"captureWinnerValueRollback",
         [&] {
             return host.captureWinnerValueRollback(
                 kTarget, AutomationTargetPolicy::excludeAutomated, kWindow);
         }},
        {"listenWindowCandidates",
         [&] {
             const ListenWindowCandidates c = host.listenWindowCandidates();
             return !c.timeSelection && !c.loopRange;
         }},
        {"listenRenderCapSeconds", [&] { return host.listenRenderCapSeconds() == 8.0; }},
        {"preparationCount(first)", [&] { return host.preparationCount(false) == 4; }},
        {"preparationCount(further)", [&] { return host.preparationCount(true) == 8; }},
        {"savePreparationCount", [&] { return host.savePreparationCount(true, 12); }},
        {"auditionDiscardWarningVisible", [&] { return host.auditionDiscardWarningVisible(); }},
        {"saveAuditionDiscardWarningVisible",
         [&] { return host.saveAuditionDiscardWarningVisible(false); }},
        {"saveListenRenderCapSeconds", [&] { return !host.saveListenRenderCapSeconds(4.0); }},
        {"renderRelevantProjectStateFingerprint",
         [&] { return host.renderRelevantProjectStateFingerprint().empty(); }},
        {"renderRelevantProjectContext",
         [&] { return host.renderRelevantProjectContext(kWindow, true) == std::string(); }},
        {"restorePendingProjectEdits", [&] { return host.restorePendingProjectEdits(); }},
        {"beginCandidateMediaTransaction", [&] { return host.beginCandidateMediaTransaction(); }},
        {"finishCandidateMediaTransaction",
         [&] { return host.finishCandidateMediaTransaction(true); }},
        {"canRestoreProjectSoloMute", [&] { return !host.canRestoreProjectSoloMute({}); }},
        {"restoreProjectSoloMute", [&] { return !host.restoreProjectSoloMute({}); }},
        {"clearCurrentTouchedTarget", [&] { return !host.clearCurrentTouchedTarget(); }},
        {"loadVoteHistograms", [&] { return host.loadVoteHistograms().empty(); }},
        {"saveVoteHistograms", [&] { return host.saveVoteHistograms({}); }},
        {"loadOptimizerLevelTarget", [&] { return host.loadOptimizerLevelTarget() == off; }},
        {"saveOptimizerLevelTarget", [&] { return !host.saveOptimizerLevelTarget(off); }},
        {"setRetainedAuditionLevel",
         [&] { return !host.setRetainedAuditionLevel(-14.0, -12.0, true); }},
        {"auditionRoutingInvariantHolds",
         [&] {
             // Compares two answers instead of expecting a constant: by default the invariant
             // holds exactly when the handoff is active.
             return host.auditionRoutingInvariantHolds() == host.auditionRoutingHandoffActive();
         }},
        {"auditionMuteAwaitingConfirmation",
         [&] { return !host.auditionMuteAwaitingConfirmation(); }},
        {"auditionTracksDisconnected", [&] { return host.auditionTracksDisconnected(); }},
        {"staleAuditionRecoveryRequired", [&] { return !host.staleAuditionRecoveryRequired(); }},
        {"captureAuditionTransport", [&] { return !host.captureAuditionTransport(); }},
        {"restoreAuditionTransport", [&] { return !host.restoreAuditionTransport({}); }},
        {"stopAuditionPlayback", [&] { return host.stopAuditionPlayback(); }},
        {"matchFadeDurationSeconds", [&] { return host.matchFadeDurationSeconds() == 0.0; }},
        {"saveMatchFadeDurationSeconds", [&] { return !host.saveMatchFadeDurationSeconds(0.5); }},
        {"lowerQualityCandidateRendering", [&] { return !host.lowerQualityCandidateRendering(); }},
        {"saveLowerQualityCandidateRendering",
         [&] { return !host.saveLowerQualityCandidateRendering(true); }},
        {"visualModeEnabled", [&] { return host.visualModeEnabled(); }},
        {"saveVisualModeEnabled", [&] { return !host.saveVisualModeEnabled(false); }},
        {"decisionConfirmationStyle",
         [&] { return host.decisionConfirmationStyle() == DecisionConfirmationStyle::standard; }},
        {"saveDecisionConfirmationStyle",
         [&] { return !host.saveDecisionConfirmationStyle(DecisionConfirmationStyle::flashbang); }},
        {"setAuditionCandidateGainScale",
         [&] { return !host.setAuditionCandidateGainScale(ProbeCandidateSide::A, 1.0); }},
        {"prepareAuditionTransportStart",
         [&] { return !host.prepareAuditionTransportStart(ProbeCandidateSide::B, kWindow); }},
        {"loadAuditionBaselineCandidatePair",
         [&] { return !host.loadAuditionBaselineCandidatePair(0); }},
        {"measureRenderedCandidateAppliedGain",
         [&] { return !host.measureRenderedCandidateAppliedGain(0, off); }},
        {"measureRenderedBaselineAuditionGain",
         [&] { return !host.measureRenderedBaselineAuditionGain(off); }},
        {"retainedRenderedCandidateAppliedGain",
         [&] { return !host.retainedRenderedCandidateAppliedGain(0); }},
        {"retainedRenderedCandidateAppliedGainHandle(0)",
         [&] { return !host.retainedRenderedCandidateAppliedGainHandle(0); }},
        {"candidateAuditionAvailable(0)", [&] { return !host.candidateAuditionAvailable(0); }},
        {"candidateAuditionAvailable(9)", [&] { return host.candidateAuditionAvailable(9); }},
        {"saveCandidateAuditionRender", [&] { return !host.saveCandidateAuditionRender(1); }},
        {"baselineAuditionAvailable", [&] { return host.baselineAuditionAvailable(); }},
        {"retainOnlyCandidateAuditions", [&] { return host.retainOnlyCandidateAuditions({1}); }},
        {"retainedRenderedBaselineAuditionGain",
         [&] { return !host.retainedRenderedBaselineAuditionGain(); }},
    };
    // The operation name is printed on failure, since the condition itself only says true or
    // false.
    for (const auto& c : cases) {
        EXPECT_TRUE(c.holds()) << c.operation;
    }
    // Checked once after the whole table: an operation that raised the depth without lowering it
    // again would leave a nonzero count here.
    EXPECT_EQ(host.operationDepth, 0);
}

// Values outside the legal range are moved to its nearer end, but values that are not finite are
// refused. With the default range, 1.5 becomes 1.0 and -0.5 becomes 0.0, each with the matching
// coordinate.
TEST(HostAdapterBase, ResolveTargetSearchValueClampsAndPlacesOnTheLegalRange) {
    PureHost host;
    const std::optional<ResolvedTargetValue> high = host.resolveTargetSearchValue(kTarget, 1.5);
    ASSERT_TRUE(high);
    EXPECT_EQ(*high, (ResolvedTargetValue{1.0, 1.0, std::nullopt, "label", 1.0}));
    const std::optional<ResolvedTargetValue> low = host.resolveTargetSearchValue(kTarget, -0.5);
    ASSERT_TRUE(low);
    EXPECT_EQ(*low, (ResolvedTargetValue{0.0, 0.0, std::nullopt, "label", 0.0}));
    EXPECT_FALSE(host.resolveTargetSearchValue(kTarget, kNaN));
    // Infinity is not clamped to the upper end as 1.5 was; it gives no value.
    EXPECT_FALSE(host.resolveTargetSearchValue(kTarget, fixture::kInf));

    host.overrideCapabilities = true;
    // A range of a single point, from 2.0 to 2.0. The value 7.0 clamps to 2.0, and the coordinate
    // must be 0.0, since dividing the offset by the zero width would give NaN.
    host.capabilities = {true, 2.0, 2.0, 0.0, 1.0};
    const std::optional<ResolvedTargetValue> point = host.resolveTargetSearchValue(kTarget, 7.0);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->value, 2.0);
    EXPECT_EQ(point->normalizedCoordinate, 0.0);

    // The legal range itself is unusable here: reversed ends, a NaN lower end and an infinite
    // upper end. The requested 0.5 is an ordinary number, so the refusal comes from the range
    // alone.
    for (const TargetSearchCapabilities& broken :
         {TargetSearchCapabilities{true, 1.0, 0.0, 0.0, 1.0},
          TargetSearchCapabilities{true, kNaN, 1.0, 0.0, 1.0},
          TargetSearchCapabilities{true, 0.0, fixture::kInf, 0.0, 1.0}}) {
        host.capabilities = broken;
        EXPECT_FALSE(host.resolveTargetSearchValue(kTarget, 0.5));
    }
    // Refused resolutions have to lower the depth as well, not just the successful ones.
    EXPECT_EQ(host.operationDepth, 0);
}

TEST(HostAdapterBase, ResolveTargetSearchCoordinateAcceptsOnlyTheUnitInterval) {
    PureHost host;
    host.overrideCapabilities = true;
    // With a range from 0 to 8, coordinate 0.25 gives 0 + 0.25 * 8 = 2.0.
    host.capabilities = {true, 0.0, 8.0, 0.0, 8.0};
    const std::optional<ResolvedTargetValue> quarter =
        host.resolveTargetSearchCoordinate(kTarget, 0.25);
    ASSERT_TRUE(quarter);
    EXPECT_EQ(quarter->value, 2.0);
    EXPECT_EQ(quarter->normalizedCoordinate, 0.25);
    // Negative zero compares equal to zero, so it lies inside the interval even though its sign
    // bit is set.
    EXPECT_TRUE(host.resolveTargetSearchCoordinate(kTarget, -0.0));
    EXPECT_TRUE(host.resolveTargetSearchCoordinate(kTarget, 1.0));
    // Coordinates just outside are refused, not clamped, which differs from the treatment of
    // values in the test above.
    for (double outside : {1.0000001, -0.1, kNaN, fixture::kInf}) {
        EXPECT_FALSE(host.resolveTargetSearchCoordinate(kTarget, outside)) << outside;
    }
    // The distance mapping defaults to the value mapping.
    EXPECT_EQ(host.resolveTargetSearchDistanceCoordinate(kTarget, 3.0),
              host.resolveTargetSearchValue(kTarget, 3.0));
}

TEST(HostAdapterBase, GuardedResolutionAnswersNoneWhenTheProjectMovesDuringIt) {
    // Call 1 is the fake's own entry; calls 2 to 7 are the guard's identity reads, the
    // capabilities and the label. A switch after any but the last is noticed.
    for (std::size_t switchAfter = 2; switchAfter <= 7; ++switchAfter) {
        // A fresh host for each round keeps the call numbers comparable: the count starts anew and
        // no earlier switch is left over.
        fake::FakeHostAdapter host;
        host.addProject(2, "Other");
        host.addTrackControl(TargetKind::trackPan, "T", "Track");
        host.switchProjectAfterCall(switchAfter, 2);
        const bool resolved = host.resolveTargetSearchValue(kTarget, 0.5).has_value();
        // Once the label, the last call, has been answered, the result stands; a switch after any
        // earlier counted call must leave the caller with none.
        EXPECT_EQ(resolved, switchAfter == 7) << switchAfter;
        // Holds for the abandoned rounds too, so leaving early still releases the depth.
        EXPECT_EQ(host.operationDepth, 0);
    }
}

// An operation remembers the generation and the project it started under, and current() tells
// whether both still apply. The three blocks change the project alone, the generation alone, and
// the generation while the project is being read.
TEST(HostAdapterBase, ControlOperationAsksGenerationThenProjectThenGeneration) {
    fake::FakeHostAdapter host;
    host.addProject(2, "Other");
    {
        const HostAdapter::ControlOperation operation(host);
        EXPECT_EQ(host.operationDepth, 1);
        EXPECT_TRUE(operation.current());
        // Leaves the generation as it was, so only the comparison of project identities can notice
        // the change.
        host.switchToProject(2);
        EXPECT_FALSE(operation.current()) << "same generation, other project";
    }
    EXPECT_EQ(host.operationDepth, 0);
    {
        const HostAdapter::ControlOperation operation(host);
        ++host.generation;
        // Forgets the calls made while constructing the operation, so that an empty list below
        // speaks for current() alone.
        host.calls.clear();
        EXPECT_FALSE(operation.current());
        EXPECT_TRUE(host.calls.empty()) << "a changed generation needs no identity read";
    }
    {
        // The identity read itself can move the generation; the second look catches it.
        const HostAdapter::ControlOperation operation(host);
        // The constructor has already read the identity, so the hook is set for the count so far
        // plus one, which is the read that current() makes. The generation still matches before
        // that read and no longer does after it.
        host.afterNamedCall("currentProjectIdentity", host.callCount("currentProjectIdentity") + 1,
                            [&] { ++host.generation; });
        EXPECT_FALSE(operation.current());
    }
}

// Can fail while an operation is being constructed, because the constructor reads the project
// identity.
class ThrowingIdentityHost : public PureHost {
  public:
    bool throwOnIdentity = false;
    std::uint64_t currentProjectIdentity() override {
        if (throwOnIdentity) {
            throw std::runtime_error("identity");
        }
        // Any fixed number would do here, as the test never compares it.
        return 3;
    }
};

TEST(HostAdapterBase, OperationDepthIsRestoredWhenAnExceptionPasses) {
    ThrowingIdentityHost host;
    host.throwOnIdentity = true;
    // When a constructor throws, the destructor of that object does not run, so the depth must
    // come back to zero without relying on it.
    EXPECT_THROW(HostAdapter::ControlOperation{host}, std::runtime_error);
    EXPECT_EQ(host.operationDepth, 0);

    host.throwOnIdentity = false;
    // The scope nested inside the operation brings the depth to 2, as each adds one. Unwinding
    // destroys them in reverse order and must take off both, leaving 0.
    EXPECT_THROW(
        {
            const HostAdapter::ControlOperation operation(host);
            const HostAdapter::OperationDepthScope nested(host);
            EXPECT_EQ(host.operationDepth, 2);
            throw std::runtime_error("command");
        },
        std::runtime_error);
    EXPECT_EQ(host.operationDepth, 0);
}

// The base overloads with a baseline mode, with and without the extra argument before the window,
// fall back to the two-argument render. A count of 2 shows that each call reached it exactly once.
TEST(HostAdapterBase, RenderOverloadsForwardToThePlainRender) {
    PureHost host;
    const LiveCandidateValueLists two(2);
    EXPECT_TRUE(host.renderProbeCandidates(two, RenderBaselineMode::reuseRetained, {}, kWindow));
    EXPECT_TRUE(host.renderProbeCandidates(two, RenderBaselineMode::renderFresh, kWindow));
    EXPECT_EQ(host.plainRenders, 2);
}

TEST(HostAdapterBase, PreparedBatchChecksItsShapeAndReportsOneOutcomePerHandle) {
    fake::FakeHostAdapter host;
    const LiveCandidateValueLists two(2);
    // Three handles against two value lists: the batch is turned down before rendering, so neither
    // flag is set and the fake has received no request.
    const CandidateRenderBatchResult misshapen = host.renderPreparedCandidateBatch(
        {1, 2, 3}, two, RenderBaselineMode::renderFresh, {}, kWindow);
    EXPECT_EQ(misshapen, (CandidateRenderBatchResult{false, false, {}}));
    EXPECT_TRUE(host.rendering.requests.empty());

    // Here the shape is right but the render fails. The batch counts as accepted yet not rendered,
    // and it carries no outcomes, not even failed ones.
    host.rendering.succeeds = false;
    EXPECT_EQ(host.renderPreparedCandidateBatch({4, 5}, two, RenderBaselineMode::renderFresh, {},
                                                kWindow),
              (CandidateRenderBatchResult{true, false, {}}));

    host.rendering.succeeds = true;
    // Only one gain for two handles. The first outcome takes it, and the second still reports
    // success but with no gain, so a missing measurement does not turn a render into a failure.
    host.media.retainedGains = {{-1.5, true}};
    const CandidateRenderBatchResult rendered = host.renderPreparedCandidateBatch(
        {4, 5}, two, RenderBaselineMode::renderFresh, {}, kWindow);
    // ASSERT rather than EXPECT, here and on the size, because the lines below index into
    // outcomes.
    ASSERT_TRUE(rendered.accepted && rendered.rendered);
    ASSERT_EQ(rendered.outcomes.size(), 2u);
    EXPECT_EQ(rendered.outcomes[0],
              (CandidateRenderOutcome{
                  4, kCandidateRenderSucceeded, CandidateAppliedGain{-1.5, true}, {}}));
    EXPECT_EQ(rendered.outcomes[1], (CandidateRenderOutcome{5, kCandidateRenderSucceeded, {}, {}}));
}

// Handles count from one and indexes from zero, so handle h stands for index h - 1 and handle 0
// stands for no candidate. Handles 3 and 5 therefore load the pair 2 and 4.
TEST(HostAdapterBase, HandlesMapToZeroBasedIndexes) {
    PureHost host;
    EXPECT_FALSE(host.loadAuditionCandidateHandles(0, 5));
    EXPECT_FALSE(host.loadAuditionCandidateHandles(5, 0));
    // Zero is a valid index even though it is not a valid handle, so the call that takes indexes
    // accepts it.
    EXPECT_TRUE(host.loadAuditionCandidatePair(0, 0));
    // Drops the pair just recorded by the direct call, leaving only what the handle calls load.
    host.loadedPairs.clear();
    EXPECT_TRUE(host.loadAuditionCandidateHandles(3, 5));
    EXPECT_EQ(host.loadedPairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 4}}));
    // A handle beyond the index range names no render rather than a wrapped index.
    EXPECT_FALSE(host.loadAuditionCandidateHandles(1, std::uint64_t{1} << 40));
    // Still the single pair from handles 3 and 5: the refused call loaded nothing.
    EXPECT_EQ(host.loadedPairs.size(), 1u);
    EXPECT_FALSE(host.loadAuditionBaselineCandidateHandle(0));
}

// A silenced load sets gain scales before it loads the pair, and each of those calls may let the
// project change. It has to look again afterwards, or the pair would be loaded into another
// project.
TEST(HostAdapterBase, SilencedLoadStopsWhenTheProjectChangesAfterTheFirstSilencing) {
    fake::FakeHostAdapter host;
    host.addProject(2, "Other");
    // Fires after the first of the two gain scale calls, so the change comes when silencing is
    // only half done.
    host.afterNamedCall("setAuditionCandidateGainScale", 1, [&] { host.switchToProject(2); });
    EXPECT_FALSE(host.loadAuditionCandidateHandlesSilenced(1, 2, ProbeCandidateSide::B));
    // The pair must not have been loaded at all; a false result after loading would not be enough.
    EXPECT_FALSE(host.audition.loadedPair);
    EXPECT_EQ(host.operationDepth, 0);

    // The same call with no project change, as a check that the refusal above is due to the switch
    // and not to the arguments.
    fake::FakeHostAdapter calm;
    EXPECT_TRUE(calm.loadAuditionCandidateHandlesSilenced(1, 2, ProbeCandidateSide::B));
    // Handles 1 and 2 arrive as indexes 0 and 1.
    EXPECT_EQ(calm.audition.loadedPair, std::make_pair(0, 1));
    EXPECT_EQ(calm.callCount("setAuditionCandidateGainScale"), 2u);
    // A scale of zero is what makes the load silent.
    EXPECT_EQ(calm.audition.gainScales[ProbeCandidateSide::B], 0.0);
}

} // namespace
} // namespace tonvik
