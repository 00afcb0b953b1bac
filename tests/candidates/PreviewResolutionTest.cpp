/*
 * Checks how a rendered candidate record and its target plans are turned into a preview
 * resolution, or refused with a message. Identity, render and revision are checked along with the
 * match between plans and values, and each active target then gets a value, a source and a live
 * flag. Live values are to be written, held ones wait. A held value can later become live through
 * a manual edit, which changes the resolution itself.
 */
#include "candidates/PreviewResolution.h"

#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::measured;
using fixture::valueOf;
using Status = CandidateTargetValueStatus;

// A rendered candidate over three targets whose Before values are 0.2, 0.3 and 0.4.
struct ResolutionScene {
    // Each target stands for one outcome: a moves away from Before, b is confirmed at its Before
    // of 0.3, and c is unconfirmed.
    std::vector<CandidateTargetPlan> plans = {continuousPlan("a", 0.0, 1.0, 0.2),
                                              continuousPlan("b", 0.0, 1.0, 0.3),
                                              continuousPlan("c", 0.0, 1.0, 0.4)};
    CandidateRecord record;

    ResolutionScene() {
        record = fixture::recordOf(7, {valueOf("a", 0.7, Status::realised),
                                       valueOf("b", 0.3, Status::fixed),
                                       valueOf("c", 0.9, Status::unconfirmed)});
        // Without a render handle and a non-zero revision this record would be refused as
        // unavailable, so both are set before any test changes something else.
        record.renderHandle = 3;
        record.auditionRevision = 2;
    }

    // Resolves the scene as it stands at the call, so a test can change the plans or record and
    // resolve again.
    PreviewResolutionResult resolve(PreviewOrigin origin = {}) const {
        return resolveCandidatePreview(record, plans, origin);
    }
};

TEST(ResolveCandidatePreview, WritesConfirmedValuesAndHoldsUnconfirmedOnes) {
    ResolutionScene scene;
    // Only the side is set on the origin; candidate id, revision and the record copy checked below
    // are filled in from the record.
    PreviewOrigin origin;
    origin.side = ProbeCandidateSide::B;
    const PreviewResolutionResult result = scene.resolve(origin);
    ASSERT_TRUE(result.resolution) << result.message;
    EXPECT_EQ(result.message, "");
    const PreviewResolution& resolution = *result.resolution;
    EXPECT_EQ(resolution.origin.candidateId, 7u);
    EXPECT_EQ(resolution.origin.auditionRevision, 2u);
    EXPECT_EQ(resolution.origin.candidate, scene.record);
    EXPECT_EQ(resolution.origin.side, ProbeCandidateSide::B);
    ASSERT_EQ(resolution.values.size(), 3u);
    EXPECT_EQ(resolution.values[0], (ResolvedPreviewValue{"a", measured(0.7), Status::realised,
                                                          PreviewValueSource::candidate, true}));
    // A value equal to Before still counts as live: b at 0.3 is written like any other confirmed
    // value, and just its source differs.
    EXPECT_EQ(resolution.values[1].valueSource, PreviewValueSource::equalsBefore);
    EXPECT_TRUE(resolution.values[1].live);
    // The 0.9 in the record was not confirmed, so c is held back instead of being written.
    EXPECT_EQ(resolution.values[2].valueSource, PreviewValueSource::held);
    EXPECT_FALSE(resolution.values[2].live);

    // Only active plans take part; a record of unconfirmed values still resolves, held.
    scene.plans[0].active = false;
    // Plan a is now inactive and b joins c as unconfirmed. The leftover value for a does no harm,
    // and the result has two entries, neither of them live.
    scene.record.values[1].status = Status::unconfirmed;
    const PreviewResolutionResult held = scene.resolve();
    ASSERT_TRUE(held.resolution);
    ASSERT_EQ(held.resolution->values.size(), 2u);
    EXPECT_FALSE(held.resolution->values[0].live);
    EXPECT_FALSE(held.resolution->values[1].live);
}

// Exactly the values a render confirmed are written; the run's own Before values among them, so
// a Before Preview of a run's Before record is not refused.
TEST(ResolveCandidatePreview, AcceptsExactlyRenderConfirmedStatuses) {
    // Resolving is not the same as being written: the unconfirmed status passes here because its
    // target is held, while a sampled value refuses the whole candidate.
    const struct {
        Status status;
        bool resolves;
    } cases[] = {
        {Status::realised, true},        {Status::fixed, true},       {Status::before, true},
        {Status::runBefore, true},       {Status::unconfirmed, true}, {Status::sampled, false},
        {static_cast<Status>(9), false},
    };
    for (const auto& c : cases) {
        ResolutionScene scene;
        // Changes target a alone, so one unacceptable status is enough to refuse a record whose
        // other two values are fine.
        scene.record.values[0].status = c.status;
        const PreviewResolutionResult result = scene.resolve();
        EXPECT_EQ(result.resolution.has_value(), c.resolves) << static_cast<int>(c.status);
        if (!c.resolves) {
            EXPECT_EQ(result.message, "Candidate target value is not render-confirmed");
        }
    }

    ResolutionScene scene;
    // This record sets neither a candidate id nor a render handle. A Before preview resolves
    // without them, but it still needs an audition revision.
    CandidateRecord before;
    before.isBefore = true;
    before.auditionRevision = 1;
    before.values = {valueOf("a", 0.2, Status::runBefore), valueOf("b", 0.3, Status::runBefore),
                     valueOf("c", 0.4, Status::runBefore)};
    PreviewOrigin origin;
    // The kind is set on the origin as well as the flag on the record, so both sides agree that
    // this is a Before preview.
    origin.kind = PreviewKind::before;
    const PreviewResolutionResult result = resolveCandidatePreview(before, scene.plans, origin);
    ASSERT_TRUE(result.resolution) << result.message;
    for (const ResolvedPreviewValue& value : result.resolution->values) {
        EXPECT_TRUE(value.live);
        // The values 0.2, 0.3 and 0.4 match the plans exactly, so each target is live with Before
        // as its source.
        EXPECT_EQ(value.valueSource, PreviewValueSource::equalsBefore);
    }
}

TEST(ResolveCandidatePreview, RefusesStaleOrAmbiguousCandidates) {
    const std::string unavailable =
        "Candidate identity, media, or audition revision is unavailable";
    // The record has id 7 and revision 2. An origin that names id 8 or revision 1 is stale, while
    // one that leaves them unset takes the record's own.
    const std::string stale = "Candidate identity or audition revision is stale";
    // Each active target needs exactly one plan and one value; a duplicate on either side or a
    // missing value gives this message.
    const std::string ambiguous = "Candidate target provenance is missing or ambiguous";
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; all they change
        // comes in through the two references.
        void (*arrange)(ResolutionScene&, PreviewOrigin&);
        std::string message;
    } cases[] = {
        {"no render", [](ResolutionScene& s, PreviewOrigin&) { s.record.renderHandle.reset(); },
         unavailable},
        {"no id", [](ResolutionScene& s, PreviewOrigin&) { s.record.candidateId = 0; },
         unavailable},
        {"no revision", [](ResolutionScene& s, PreviewOrigin&) { s.record.auditionRevision = 0; },
         unavailable},
        {"Before without revision",
         [](ResolutionScene& s, PreviewOrigin& o) {
             o.kind = PreviewKind::before;
             s.record.isBefore = true;
             // Even on the Before path a revision of zero is refused, although that path does not
             // ask for a candidate id or render.
             s.record.auditionRevision = 0;
         },
         unavailable},
        {"other candidate", [](ResolutionScene&, PreviewOrigin& o) { o.candidateId = 8; }, stale},
        {"other revision", [](ResolutionScene&, PreviewOrigin& o) { o.auditionRevision = 1; },
         stale},
        {"two plans for one target",
         [](ResolutionScene& s, PreviewOrigin&) { s.plans.push_back(s.plans[0]); }, ambiguous},
        {"two values for one target",
         [](ResolutionScene& s, PreviewOrigin&) {
             // The second value for a is 0.1 against 0.7. The resolver refuses instead of picking
             // one of them.
             s.record.values.push_back(valueOf("a", 0.1, Status::realised));
         },
         ambiguous},
        {"missing value", [](ResolutionScene& s, PreviewOrigin&) { s.record.values.pop_back(); },
         ambiguous},
        {"no active plan",
         [](ResolutionScene& s, PreviewOrigin&) {
             // With no plan active there is nothing to match, so this gets its own message rather
             // than the ambiguous one.
             for (CandidateTargetPlan& plan : s.plans) {
                 plan.active = false;
             }
         },
         "Candidate has no preview-eligible target values"},
    };
    for (const auto& c : cases) {
        ResolutionScene scene;
        PreviewOrigin origin;
        c.arrange(scene, origin);
        const PreviewResolutionResult result = scene.resolve(origin);
        EXPECT_FALSE(result.resolution) << c.name;
        // Comparing the message as well makes sure that the case failed for its intended reason
        // and not at an earlier check.
        EXPECT_EQ(result.message, c.message) << c.name;
    }
}

TEST(PromoteManualPreviewValue, TakesOnlyHeldTargets) {
    ResolutionScene scene;
    // Takes the resolution out of the temporary result into a local object, which the calls below
    // then change in place.
    PreviewResolution resolution = *scene.resolve().resolution;
    // Target a is already live from the candidate and x is unknown; both are refused, so a manual
    // edit cannot override a confirmed value or add a target.
    EXPECT_FALSE(promoteManualPreviewValue(resolution, "a", measured(0.5)));
    EXPECT_FALSE(promoteManualPreviewValue(resolution, "x", measured(0.5)));
    ASSERT_TRUE(promoteManualPreviewValue(resolution, "c", measured(0.5)));
    EXPECT_EQ(resolution.values[2].value, measured(0.5));
    EXPECT_EQ(resolution.values[2].valueSource, PreviewValueSource::manualEdit);
    EXPECT_TRUE(resolution.values[2].live);
    // The first promotion made c live, so it is no longer held and a second one is refused.
    EXPECT_FALSE(promoteManualPreviewValue(resolution, "c", measured(0.6))) << "once";
}

} // namespace
} // namespace tonvik
