// The Listen preflight's resolver and presenter, and the Level Target's validation.

#include "panel/ListenPreflight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

// Starts from one input that resolves without issues, lets each case change a few fields, and
// compares the resulting snapshot with expected issue codes, readiness and window. The validation
// messages are checked separately through a table of requests. The last test carries on from the
// resolver to the presenter, because section texts and blocked flags are built from a snapshot.
// The helpers return fresh values, so the tests share no mutable state and can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One varying target, a valid selection of 10 to 20 s, the default cap of 8 s.
ListenPreflightInput readyInput() {
    ListenPreflightInput input;
    input.windowCandidates.timeSelection = ListenTimeRange{10.0, 20.0};
    input.targets = {.totalTargets = 1, .varyingTargets = 1};
    return input;
}

// Keeps the order in which the resolver reported the issues, so comparing the result with an
// expected list checks order as well as content.
std::vector<std::int32_t> issueCodes(const ListenPreflightSnapshot& snapshot) {
    std::vector<std::int32_t> codes;
    for (const ListenPreflightIssue& issue : snapshot.issues) {
        codes.push_back(issue.code);
    }
    return codes;
}

// The second value is used only by lufsIRange, as its maximum. Every mode other than the two LUFS
// ones lands in the last branch, so off and out-of-range modes also store their value as the peak
// ceiling.
CandidateAppliedGainRequest levelTarget(CandidateAppliedGainMode mode, std::optional<double> a,
                                        std::optional<double> b = std::nullopt) {
    CandidateAppliedGainRequest request;
    request.mode = mode;
    if (mode == CandidateAppliedGainMode::lufsIExact) {
        request.lufsIExactTarget = a;
    } else if (mode == CandidateAppliedGainMode::lufsIRange) {
        request.lufsIRangeMinimum = a;
        request.lufsIRangeMaximum = b;
    } else {
        request.truePeakCeiling = a;
    }
    return request;
}

TEST(ListenPreflight, ResolvesWindowTargetsLevelTargetAndNormGainIssues) {
    // A window already cut by its own cap: it starts at 1, and the cap of 4 ends it at 5 instead
    // of 9. The cases hold this by reference, so it has to outlive them.
    const ResolvedListenWindow runWindow{ListenWindowSource::listenWindow, 1, 9, 1, 5, 4, true};
    struct Case {
        const char* name;
        std::function<void(ListenPreflightInput&)> edit;
        // Compared in order. In this table only 4 and 9 can appear while the preflight stays
        // ready; any other code goes with ready being false.
        std::vector<std::int32_t> codes;
        bool ready;
        // Empty when no window may be resolved. Target, Level Target and stage problems still
        // expect the window, since they block readiness without affecting it.
        std::optional<std::pair<double, double>> window;
        bool truncated = false;
    };
    // With the 10 to 20 s selection, a cap of 8 ends the window at 10 + 8 = 18 and marks it
    // truncated. A cap of 10 equals the selection's length, so the end stays at 20 and nothing is
    // marked.
    const std::vector<Case> cases = {
        {"run window wins over an empty selection and a zero cap",
         [&](ListenPreflightInput& in) {
             // Clearing the selection and zeroing the cap would raise 0 and 1 on their own, as the
             // cases below show. Expecting no codes proves that neither is consulted once a run
             // window is set.
             in.runWindow = runWindow;
             in.windowCandidates = {};
             in.renderCapSeconds = 0.0;
         },
         {},
         true,
         std::pair{1.0, 5.0},
         true},
        {"cap 0 with a valid selection",
         [](ListenPreflightInput& in) { in.renderCapSeconds = 0; },
         {1},
         false,
         std::nullopt},
        {"cap 0 without a selection",
         [](ListenPreflightInput& in) {
             // Both problems are reported, the cap before the missing window, hence {1, 0} and not
             // ascending order.
             in.renderCapSeconds = 0;
             in.windowCandidates = {};
         },
         {1, 0},
         false,
         std::nullopt},
        {"cap NaN",
         [](ListenPreflightInput& in) { in.renderCapSeconds = kNaN; },
         {1},
         false,
         std::nullopt},
        {"cap 8 cuts 10-20", [](ListenPreflightInput&) {}, {}, true, std::pair{10.0, 18.0}, true},
        {"cap 12",
         [](ListenPreflightInput& in) { in.renderCapSeconds = 12; },
         {},
         true,
         std::pair{10.0, 20.0},
         false},
        {"cap exactly 10",
         [](ListenPreflightInput& in) { in.renderCapSeconds = 10; },
         {},
         true,
         std::pair{10.0, 20.0},
         false},
        {"equal ends",
         [](ListenPreflightInput& in) { in.windowCandidates.timeSelection = {5, 5}; },
         {0},
         false,
         std::nullopt},
        {"NaN bound",
         [](ListenPreflightInput& in) { in.windowCandidates.timeSelection = {kNaN, 5}; },
         {0},
         false,
         std::nullopt},
        {"loop points are never the window",
         [](ListenPreflightInput& in) {
             // Only the second candidate is filled. It must not stand in for the missing time
             // selection, so the result is the same as with no usable range.
             in.windowCandidates = {std::nullopt, ListenTimeRange{1, 3}};
         },
         {0},
         false,
         std::nullopt},
        {"no target",
         [](ListenPreflightInput& in) { in.targets = {}; },
         {2},
         false,
         std::pair{10.0, 18.0},
         true},
        {"a fixed-only target takes part",
         [](ListenPreflightInput& in) { in.targets = {.totalTargets = 1, .fixedTargets = 1}; },
         {},
         true,
         std::pair{10.0, 18.0},
         true},
        {"all targets hidden",
         [](ListenPreflightInput& in) { in.targets = {.totalTargets = 2, .hiddenTargets = 2}; },
         {3},
         false,
         std::pair{10.0, 18.0},
         true},
        {"a stale target beside a varying one only warns",
         [](ListenPreflightInput& in) {
             // One varying target is enough to stay ready, so the stale one adds only code 4.
             // Without it, the next case gets 3 as well and is blocked.
             in.targets = {.totalTargets = 2, .varyingTargets = 1, .staleTargets = 1};
         },
         {4},
         true,
         std::pair{10.0, 18.0},
         true},
        {"a stale target alone",
         [](ListenPreflightInput& in) { in.targets = {.totalTargets = 1, .staleTargets = 1}; },
         {3, 4},
         false,
         std::pair{10.0, 18.0},
         true},
        {"unsupported automation",
         [](ListenPreflightInput& in) {
             // The same target is counted as varying and as unsupported, so 5 blocks even though
             // there is something to vary.
             in.targets = {
                 .totalTargets = 1, .varyingTargets = 1, .unsupportedAutomationTargets = 1};
         },
         {5},
         false,
         std::pair{10.0, 18.0},
         true},
        {"range -20 to -24",
         [](ListenPreflightInput& in) {
             // Both ends lie within the allowed -35 to -3, so only their order is wrong. State 1
             // is set because a Level Target with the default state is what raises 9 in the
             // lufsIExact case further down.
             in.optimizerLevelTarget = levelTarget(CandidateAppliedGainMode::lufsIRange, -20, -24);
             in.appliedLevelTarget.state = 1;
         },
         {6},
         false,
         std::pair{10.0, 18.0},
         true},
        {"ceiling -60 is valid",
         [](ListenPreflightInput& in) {
             // The lower limit of -35 belongs to the LUFS modes; a ceiling of -60 raises no issue.
             in.optimizerLevelTarget = levelTarget(CandidateAppliedGainMode::truePeakCeiling, -60);
             in.appliedLevelTarget.state = 1;
         },
         {},
         true,
         std::pair{10.0, 18.0},
         true},
        {"no stage with the Level Target off",
         [](ListenPreflightInput&) {},
         {},
         true,
         std::pair{10.0, 18.0},
         true},
        {"no stage with mode 1 hints",
         [](ListenPreflightInput& in) {
             // The applied state is left at its default, and -14 is a valid target, so 9 is the
             // only code. It is a hint: the preflight stays ready.
             in.optimizerLevelTarget = levelTarget(CandidateAppliedGainMode::lufsIExact, -14);
         },
         {9},
         true,
         std::pair{10.0, 18.0},
         true},
        {"duplicate stages",
         [](ListenPreflightInput& in) { in.appliedLevelTarget.state = 2; },
         {7},
         false,
         std::pair{10.0, 18.0},
         true},
        {"legacy stage",
         [](ListenPreflightInput& in) { in.appliedLevelTarget.state = 6; },
         {8},
         false,
         std::pair{10.0, 18.0},
         true},
        {"bypassed by the run",
         [](ListenPreflightInput& in) { in.appliedLevelTarget.state = 5; },
         {},
         true,
         std::pair{10.0, 18.0},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case so that one edit cannot leak into the next.
        ListenPreflightInput input = readyInput();
        c.edit(input);
        const ListenPreflightSnapshot snapshot = resolveListenPreflight(input);
        EXPECT_EQ(issueCodes(snapshot), c.codes);
        EXPECT_EQ(snapshot.ordinaryPreparationReady, c.ready);
        // Has to be an ASSERT, because the checks below dereference the snapshot's window. A
        // mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(snapshot.listenWindow.has_value(), c.window.has_value());
        if (c.window) {
            EXPECT_EQ(snapshot.listenWindow->start, c.window->first);
            EXPECT_EQ(snapshot.listenWindow->end, c.window->second);
            EXPECT_EQ(snapshot.listenWindow->truncatedByRenderCap, c.truncated);
        }
    }
    // Here the selection and cap are valid, yet the run window still comes back whole, and the
    // snapshot reports its cap of 4 instead of the input's 8.
    ListenPreflightInput withRun = readyInput();
    withRun.runWindow = runWindow;
    EXPECT_TRUE(sameResolvedListenWindow(*resolveListenPreflight(withRun).listenWindow, runWindow));
    EXPECT_EQ(resolveListenPreflight(withRun).renderCapSeconds, 4.0);
}

TEST(ListenPreflight, ValidatesTheLevelTargetInOrder) {
    using Mode = CandidateAppliedGainMode;
    // Each row expects the first failing check only. A range with both ends missing names the
    // minimum, and limits are tested before the order of the ends. NaN and infinity count as
    // missing, not as out of limits.
    const struct {
        CandidateAppliedGainRequest request;
        const char* message;
    } cases[] = {
        {levelTarget(Mode::off, kNaN), ""},
        {levelTarget(Mode::lufsIExact, std::nullopt), "Target LUFS-I is required."},
        {levelTarget(Mode::lufsIExact, INFINITY), "Target LUFS-I is required."},
        {levelTarget(Mode::lufsIExact, -50), "Target LUFS-I must be between -35 and -3."},
        {levelTarget(Mode::lufsIExact, -3), ""},
        {levelTarget(Mode::lufsIRange, std::nullopt, std::nullopt), "Minimum LUFS-I is required."},
        {levelTarget(Mode::lufsIRange, -20, kNaN), "Maximum LUFS-I is required."},
        {levelTarget(Mode::lufsIRange, -36, -20),
         "Range Minimum LUFS-I must be between -35 and -3."},
        {levelTarget(Mode::lufsIRange, -20, -2),
         "Range Maximum LUFS-I must be between -35 and -3."},
        {levelTarget(Mode::lufsIRange, -20, -24), "Minimum LUFS-I must not exceed Maximum LUFS-I."},
        {levelTarget(Mode::lufsIRange, -20, -20), ""},
        {levelTarget(Mode::truePeakCeiling, std::nullopt), "Ceiling dBTP is required."},
        {levelTarget(Mode::truePeakCeiling, 0.5), "Ceiling dBTP must not exceed 0."},
        {levelTarget(Mode::truePeakCeiling, -1000), ""},
        {levelTarget(Mode{7}, -14), "Select a valid Level Target."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candidateAppliedGainRequestValidationMessage(c.request), c.message);
    }
}

TEST(ListenPreflight, PresentsSectionsWithDeduplicatedDetails) {
    ListenPreflightInput input = readyInput();
    // The section's text already says that the target is required, so the matching issue must not
    // add the sentence a second time.
    input.optimizerLevelTarget = levelTarget(CandidateAppliedGainMode::lufsIExact, std::nullopt);
    input.appliedLevelTarget = {.state = 1,
                                .placement = NormGainStagePlacement::master,
                                .trackName = "",
                                .storedGainDb = 0.0,
                                .enabled = true};
    ListenPreflightSnapshot snapshot = resolveListenPreflight(input);
    // Set by hand because resolving this input leaves the count at zero, as the second half of the
    // test shows. It must be set before presenting, which reads it from the snapshot.
    snapshot.preparedCandidateCount = 3;
    const ListenPreflightPresentation shown = presentListenPreflight(snapshot);
    using Section = ListenPreflightSection;
    EXPECT_EQ(listenPreflightSectionDetail(shown, Section::listenWindow),
              "Window 10.00s - 18.00s | Render window cap: 8.000s");
    EXPECT_EQ(listenPreflightSectionDetail(shown, Section::candidateRenders),
              "Prepared Candidate Count: 3");
    EXPECT_EQ(listenPreflightSectionDetail(shown, Section::levelTarget),
              "LUFS-I Exact | Target LUFS-I is required.");
    EXPECT_EQ(listenPreflightSectionDetail(shown, Section::normalization),
              "Master FX | Gain +0.0 dB \u00b7 Enabled");
    EXPECT_TRUE(listenPreflightSectionBlocked(shown, Section::levelTarget));
    EXPECT_FALSE(listenPreflightSectionBlocked(shown, Section::listenWindow));
    // Casts outside the named sections must be tolerated: such a section is never blocked, and an
    // unknown window source below gets a general name.
    EXPECT_FALSE(listenPreflightSectionBlocked(shown, Section{5}));
    EXPECT_EQ(listenPreflightSectionTitle(Section{5}, false), "");
    EXPECT_EQ(listenPreflightSectionTitle(Section::normalization, true), "Normalize");
    EXPECT_EQ(listenWindowSourceName(ListenWindowSource{7}), "Listen window");

    // An issue that the section's text does not hold yet is appended to it.
    input = readyInput();
    // Raises the stale warning, which the candidate count text does not contain. It is therefore
    // appended after " | ", and the section stays unblocked.
    input.targets = {.totalTargets = 2, .varyingTargets = 1, .staleTargets = 1};
    // With no placement and no track name the text falls back to an unnamed track's FX. The gain
    // is rounded to one decimal, -2.26 to -2.3, and state 5 supplies the bypass wording while
    // enabled is unset.
    input.appliedLevelTarget = {.state = 5,
                                .placement = std::nullopt,
                                .trackName = "",
                                .storedGainDb = -2.26,
                                .enabled = std::nullopt};
    const ListenPreflightPresentation stale = presentListenPreflight(resolveListenPreflight(input));
    EXPECT_EQ(listenPreflightSectionDetail(stale, Section::candidateRenders),
              "Prepared Candidate Count: 0 | Unreadable targets will be skipped.");
    EXPECT_FALSE(stale.candidateRendersBlocked);
    // The stored text separates its lines with a newline, whereas the section detail checked
    // earlier shows " | " in that place.
    EXPECT_EQ(stale.normalizationText,
              "Unnamed track - Track FX\nGain -2.3 dB \u00b7 Temporarily bypassed by Tonvik");
    EXPECT_EQ(presentListenPreflight({}).windowText, "No Listen Window");
}

} // namespace
} // namespace tonvik
