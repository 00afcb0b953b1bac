// Loudness matching against the Level Target, measured by REAPER's normalisation of the file,
// and the audition level of the retained renders.

#include "ReaperRenderScene.h"

namespace tonvik::test {
namespace {

// Each test writes a file of known level and compares two readings of it: the gain the adapter
// answers for a request, and the loudness worked back from REAPER's own normalisation. The
// builders set one mode and only the fields that mode needs.
class ReaperLoudnessTest : public ReaperRenderScene {
  protected:
    // Targets keep the struct's defaults here, so a bare lufsIExact request carries no chosen
    // target; the range test expects it to be refused.
    static CandidateAppliedGainRequest request(CandidateAppliedGainMode mode) {
        CandidateAppliedGainRequest target;
        target.mode = mode;
        return target;
    }
    static CandidateAppliedGainRequest exact(double lufs) {
        CandidateAppliedGainRequest target = request(CandidateAppliedGainMode::lufsIExact);
        target.lufsIExactTarget = lufs;
        return target;
    }
    static CandidateAppliedGainRequest range(double low, double high) {
        CandidateAppliedGainRequest target = request(CandidateAppliedGainMode::lufsIRange);
        target.lufsIRangeMinimum = low;
        target.lufsIRangeMaximum = high;
        return target;
    }
    static CandidateAppliedGainRequest ceiling(double dbtp) {
        CandidateAppliedGainRequest target = request(CandidateAppliedGainMode::truePeakCeiling);
        target.truePeakCeiling = dbtp;
        return target;
    }
    // An empty result means the request or the file was refused. 0.0 is an answer of its own:
    // leave the render as it is.
    std::optional<double> gain(const std::string& path, const CandidateAppliedGainRequest& target) {
        return reaper().measureRenderedSourceGainDb(path, target);
    }
    // The loudness REAPER's normalisation reads, from the factor for a target of -23.
    double integratedLoudness(const std::string& path) {
        const auto create = reaperapi::fetch<reaperapi::PCM_Source_CreateFromFile>(api());
        const auto normalize = reaperapi::fetch<reaperapi::CalculateNormalization>(api());
        PCM_source* source = create(path.c_str());
        // Mode 0 asks for integrated loudness, and equal start and end times of 0 take in the
        // whole file.
        const double factor = normalize(source, 0, -23.0, 0.0, 0.0);
        // The caller owns the source it created; deleting it here lets go of the file before the
        // test removes it.
        delete source;
        // The factor is linear and lifts the file to -23, so its decibels are the distance to that
        // target. A file at -33 gives about 3.162, which is 10 dB, and -23 - 10 = -33.
        return -23.0 - 20.0 * std::log10(factor);
    }
};

TEST_F(ReaperLoudnessTest, TheReferenceSignalsReadTheirLoudness) {
    struct Case {
        // Each pair is a level in dB and a length in seconds, played one after the other.
        std::vector<std::pair<double, double>> segments;
        double lufs;
    };
    // Cases three and four need the gates of integrated loudness: -72 falls under the absolute
    // gate of -70, and -36 under the relative one. Ungated, the third would average about -24.2.
    // The last case has no gated part: 40 s at -26 and 20.1 s at -20 average to -23 in energy.
    const std::vector<Case> cases = {
        {{{-23.0, 20.0}}, -23.0},
        {{{-33.0, 20.0}}, -33.0},
        {{{-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}}, -23.0},
        {{{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}, {-72.0, 10.0}}, -23.0},
        {{{-26.0, 20.0}, {-20.0, 20.1}, {-26.0, 20.0}}, -23.0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path =
            writeRender("ebu" + std::to_string(++index), sineSegments(c.segments));
        EXPECT_NEAR(integratedLoudness(path), c.lufs, 0.1) << index;
        // The adapter must agree with the loudness just read: a file at -33 needs +15 dB to reach
        // -18, one at -23 needs +5.
        const std::optional<double> toTarget = gain(path, exact(-18.0));
        ASSERT_TRUE(toTarget) << index;
        EXPECT_NEAR(*toTarget, -18.0 - c.lufs, 0.1) << index;
        std::filesystem::remove(path);
    }
}

TEST_F(ReaperLoudnessTest, RangeModeMovesOnlyRendersOutsideTheRange) {
    const std::string path = writeRender("sine", sineSegments({{-23.0, 10.0}}));
    // The render reads -23. Inside the range the gain is exactly 0; outside, it goes to the nearer
    // bound and no further: up 3 dB to -20, or down 3 dB to -26.
    EXPECT_EQ(gain(path, range(-30.0, -10.0)), 0.0);
    EXPECT_NEAR(*gain(path, range(-20.0, -10.0)), 3.0, 0.1);
    EXPECT_NEAR(*gain(path, range(-35.0, -26.0)), -3.0, 0.1);
    EXPECT_EQ(gain(path, {}), 0.0); // off: unity without measuring
    // Refused in turn: exact targets too low and too high, a minimum above its maximum, a ceiling
    // over 0 dBTP, and exact mode with no target set.
    for (const CandidateAppliedGainRequest& refused :
         {exact(-36.0), exact(-2.0), range(-10.0, -20.0), ceiling(0.5),
          request(CandidateAppliedGainMode::lufsIExact)}) {
        EXPECT_FALSE(gain(path, refused));
    }
    // Although the off mode measures nothing, it still wants a file: a missing path and a folder
    // are refused, not answered with unity.
    EXPECT_FALSE(gain((folder / "missing.wav").string(), {}));
    EXPECT_FALSE(gain(folder.string(), {}));
}

TEST_F(ReaperLoudnessTest, TruePeakModeReadsTheTruePeakAndNeverRaises) {
    // A 12 kHz sine sampled at 45 degrees: every sample lies 3 dB under the peak of -6 dBFS.
    const std::string path =
        writeRender("peak", sineSegments({{-6.0, 2.0}}, 12000.0, 48000.0, std::numbers::pi / 4.0));
    // Four samples fall in each cycle, all at about -9 dBFS. A sample-peak reading would already
    // meet the ceiling of -9 and answer 0; only the true peak of -6 gives -3.
    EXPECT_NEAR(*gain(path, ceiling(-9.0)), -3.0, 0.2);
    EXPECT_EQ(gain(path, ceiling(0.0)), 0.0);
    // The ceiling lies 2 dB above the peak, and that headroom must not turn into a gain of +2.
    EXPECT_EQ(gain(path, ceiling(-4.0)), 0.0);
}

// REAPER's normalisation of silence follows no target, whatever factor it answers for it.
TEST_F(ReaperLoudnessTest, SilenceIsNotMeasuredInAnyMode) {
    const std::string path = writeRender("silence", std::vector<double>(96000, 0.0));
    // A factor of 1.0 is the hard one: it converts to a plausible 0 dB, so a check for finite
    // numbers would catch only the other two.
    for (const double factor : {1.0, 0.0, HUGE_VAL}) {
        host.readings.silenceNormalization = factor;
        for (const CandidateAppliedGainRequest& target :
             {exact(-23.0), range(-30.0, -10.0), range(-14.0, -14.0), ceiling(-1.0)}) {
            EXPECT_FALSE(gain(path, target)) << factor << " mode " << static_cast<int>(target.mode);
        }
    }
}

// Three renders whose gains all lead to -18: -20 + 2, -26 + 8 and -30 + 12. The files are written
// while the object is built, so their paths exist when SetUp retains them.
class ReaperAuditionLevelTest : public ReaperLoudnessTest {
  protected:
    std::string before = writeRender("baseline", sineSegments({{-20.0, 4.0}}));
    std::string first = writeRender("1", sineSegments({{-26.0, 4.0}}));
    std::string second = writeRender("2", sineSegments({{-30.0, 4.0}}));

    void SetUp() override {
        RetainedAuditionMedia& media = reaper().retainedAuditionMedia();
        media.window = ResolvedListenWindow{.start = 0.0, .end = 4.0};
        media.beforeRender = before;
        media.beforeGain = {2.0, true};
        media.gainsMeasured = true;
        media.candidateRenders = {first, second};
        // The same gains are held twice, here in render order and below by candidate handle. A
        // level change has to move both; the second gain starts as not measured.
        media.gains = {{8.0, true}, {12.0, false}};
        media.auditions = {{1, {first, {8.0, true}}}, {2, {second, {12.0, false}}}};
    }
};

TEST_F(ReaperAuditionLevelTest, ADragShiftsEveryGainAndTheEndMeasuresAgain) {
    ReaperHostAdapter& a = reaper();
    ASSERT_TRUE(a.loadAuditionCandidateHandles(1, 2));
    // Going from -18 to -20 takes 2 dB off each gain without measuring: 2, 8 and 12 become 0, 6
    // and 10. The measured flags stay as they were.
    ASSERT_TRUE(a.setRetainedAuditionLevel(-18.0, -20.0, false));
    const RetainedAuditionMedia& media = a.retainedAuditionMedia();
    EXPECT_EQ(media.beforeGain, (CandidateAppliedGain{0.0, true}));
    EXPECT_EQ(media.gains, (std::vector<CandidateAppliedGain>{{6.0, true}, {10.0, false}}));
    EXPECT_EQ(media.auditions.at(2).gain, (CandidateAppliedGain{10.0, false}));
    // The loaded pair holds linear factors, so 6 dB is about 1.995 and 10 dB about 3.162.
    EXPECT_DOUBLE_EQ(a.loadedAuditionPair().gainA, std::pow(10.0, 6.0 / 20.0));
    EXPECT_DOUBLE_EQ(a.loadedAuditionPair().gainB, std::pow(10.0, 10.0 / 20.0));

    // Old and new level are equal, so there is nothing to shift; the last argument alone asks for
    // the measurement. That is why the second gain now counts as measured and the values are
    // compared within 0.1 dB.
    ASSERT_TRUE(a.setRetainedAuditionLevel(-20.0, -20.0, true));
    EXPECT_NEAR(media.beforeGain.gainDb, 0.0, 0.1);
    EXPECT_NEAR(media.auditions.at(1).gain.gainDb, 6.0, 0.1);
    EXPECT_NEAR(media.gains[1].gainDb, 10.0, 0.1);
    EXPECT_TRUE(media.gains[1].measured);
    EXPECT_EQ(a.retainedRenderedBaselineAuditionGain(), media.beforeGain);
    EXPECT_EQ(a.retainedRenderedCandidateAppliedGainHandle(1), media.auditions.at(1).gain);
}

TEST_F(ReaperAuditionLevelTest, APairWhoseFileIsNoLongerRetainedChangesNothing) {
    ReaperHostAdapter& a = reaper();
    ASSERT_TRUE(a.loadAuditionCandidateHandles(1, 2));
    // Handle 2 is dropped while the loaded pair still refers to it.
    ASSERT_TRUE(a.retainOnlyCandidateAuditions({1}));
    // A copy, not a reference, so that it keeps the state from before the refused call.
    const RetainedAuditionMedia kept = a.retainedAuditionMedia();
    EXPECT_FALSE(a.setRetainedAuditionLevel(-18.0, -20.0, false));
    EXPECT_EQ(a.retainedAuditionMedia().gains, kept.gains);
    EXPECT_EQ(a.retainedAuditionMedia().beforeGain, kept.beforeGain);
    EXPECT_FALSE(a.setRetainedAuditionLevel(-18.0, -36.0, false));
}

} // namespace
} // namespace tonvik::test
