// The checks that hold a run to its word on what was heard: each side against the renders
// measured the same way from their files, a Baseline Match that must play Before's own render
// against the winner's, batches counted against the scene, and the fade between matches read
// block by block from what the outputs carried.

#include "runner/HeardSides.h"
#include "runner/MatchFadeCheck.h"
#include "runner/RunRecording.h"
#include "standin/reaper/StandinPcmSource.h"
#include "tests/runner/StereoSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace tonvik::host {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
constexpr double kWindowStart = 1.0;
constexpr double kSeconds = 2.0;
constexpr std::size_t kBlock = 1024;

// A tone with a few partials: each render of the run sounds apart by its pitch.
std::vector<double> tone(double hz) {
    return stereoSignal(kSeconds, kRate, [hz](double t) {
        double value = 0.0;
        for (int n = 1; n <= 4; ++n) {
            value += 0.2 / n * std::sin(2.0 * std::numbers::pi * hz * n * t);
        }
        return value;
    });
}

class HeardSides : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tonvik-sides-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::create_directories(folder_ / "renders");
        // 0 Before, 1 candidate #1, 2 candidate #2.
        const std::array<std::pair<const char*, double>, 3> renders = {
            {{"Before", 220.0}, {"candidate", 330.0}, {"candidate", 495.0}}};
        for (std::size_t r = 0; r < renders.size(); ++r) {
            audio_.push_back(tone(renders[r].second));
            RenderRecord record;
            record.kind = renders[r].first;
            record.file = "renders/" + std::to_string(r) + ".wav";
            ASSERT_TRUE(
                standin::writeAudioFile((folder_ / record.file).string(), audio_.back(), 2, kRate));
            log_.renders.push_back(record);
        }
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Half a second of a render as the outputs carried it, at a level of its own, in blocks.
    HeardSide heard(std::size_t render, double from) const {
        HeardSide side;
        HeardSound sound;
        for (std::size_t block = 0; block < 24; ++block) {
            const auto first = static_cast<std::size_t>(from * kRate) + block * kBlock;
            std::vector<double> samples;
            for (std::size_t i = 0; i < kBlock; ++i) {
                const std::size_t frame = (first + i) % (audio_[render].size() / 2);
                samples.push_back(0.7 * audio_[render][2 * frame]);
                samples.push_back(0.7 * audio_[render][2 * frame + 1]);
            }
            sound.add(samples, 2, kRate);
            side.stretches.push_back(
                {kWindowStart + static_cast<double>(first) / kRate, kBlock, kRate});
        }
        side.measure = measureOf(sound, ListenerMeasure::spectralCentroid);
        return side;
    }

    // A match whose audition tracks play `played`, the panel showing `shown`, and whose sides
    // were heard as `heardAs`.
    void match(const char* decision, std::array<std::int32_t, 2> played,
               std::array<std::int32_t, 2> shown, std::array<std::size_t, 2> heardAs, int chosen) {
        MatchRecord record;
        record.decision = decision;
        record.renders = played;
        record.candidateNumbers = shown;
        record.vote.a = heard(heardAs[0], 0.1);
        record.vote.b = heard(heardAs[1], 0.7);
        record.vote.chosen = chosen;
        log_.matches.push_back(record);
    }

    void identify() { identifyHeardSides(log_, folder_.string(), kWindowStart); }

    fs::path folder_;
    std::vector<std::vector<double>> audio_;
    RunLog log_;
};

TEST_F(HeardSides, ARunThatPlaysWhatItSaysPassesAndKeepsBeforeOverTheWinner) {
    match("blind match", {1, 2}, {1, 2}, {1, 2}, 1);
    match("Baseline Match", {0, 2}, {0, 2}, {0, 2}, 0);
    identify();
    EXPECT_EQ(log_.matches[1].vote.a.heardAs, 0);
    EXPECT_TRUE(heardSidesCheck(log_).passed) << heardSidesCheck(log_).detail;
    EXPECT_TRUE(baselineSidesCheck(log_).passed) << baselineSidesCheck(log_).detail;
    EXPECT_EQ(keptBeforeRefusal(log_), "");
}

TEST_F(HeardSides, EachFaultOfTheSidesIsNamed) {
    struct Case {
        const char* what;
        std::array<std::int32_t, 2> played;
        std::array<std::int32_t, 2> shown;
        std::array<std::size_t, 2> heardAs;
        const char* sides;    // the words of the sides check, empty: it passes
        const char* baseline; // the words of the Baseline Match check
        const char* kept;     // the words of the Keep Before refusal
    };
    const std::vector<Case> cases = {
        {"the winner on both sides, the panel calling one Before",
         {2, 2},
         {0, 2},
         {2, 2},
         "match 2, side A: the panel shows #0 for 2.wav (candidate)",
         "shown as Before, was heard as 2.wav",
         "the listener chose 2.wav (candidate), not Before"},
        {"Before against the loser",
         {0, 1},
         {0, 1},
         {0, 1},
         "",
         "side B was heard as 1.wav (candidate), the winner is 2.wav",
         "Before was chosen over 1.wav"},
        {"a track that names one render and plays another",
         {0, 2},
         {0, 2},
         {1, 2},
         "match 2, side A: its audition track plays 0.wav (Before) but what was heard is 1.wav",
         "shown as Before, was heard as 1.wav",
         "not Before"},
        {"a render the run never wrote",
         {-1, 2},
         {0, 2},
         {0, 2},
         "its audition track plays no render the run wrote",
         "",
         ""},
    };
    for (const Case& c : cases) {
        log_.matches.clear();
        match("blind match", {1, 2}, {1, 2}, {1, 2}, 1);
        match("Baseline Match", c.played, c.shown, c.heardAs, 0);
        identify();
        const CheckResult sides = heardSidesCheck(log_);
        const CheckResult baseline = baselineSidesCheck(log_);
        const std::string kept = keptBeforeRefusal(log_);
        EXPECT_EQ(sides.passed, std::string(c.sides).empty()) << c.what;
        EXPECT_NE(sides.detail.find(c.sides), std::string::npos) << c.what << ": " << sides.detail;
        EXPECT_EQ(baseline.passed, std::string(c.baseline).empty()) << c.what;
        EXPECT_NE(baseline.detail.find(c.baseline), std::string::npos)
            << c.what << ": " << baseline.detail;
        EXPECT_NE(kept.find(c.kept), std::string::npos) << c.what << ": " << kept;
        EXPECT_EQ(kept.empty(), std::string(c.kept).empty()) << c.what;
    }
}

TEST(BatchCountCheck, AShortBatchPassesOnlyWhereThePanelSaidWhy) {
    ListenScene scene;
    scene.candidates = 4;
    scene.refinementCandidates = 8;
    RunLog log;
    const auto batch = [&](std::int32_t run, std::int32_t number, int candidates) {
        const auto render = [&](const char* kind) {
            RenderRecord record;
            record.batch = number;
            record.run = run;
            record.kind = kind;
            log.renders.push_back(record);
        };
        render("Before");
        for (int k = 0; k < candidates; ++k) {
            render("candidate");
        }
        render("settling check");
    };
    batch(1, 1, 4);
    batch(1, 2, 8);
    batch(2, 1, 4);
    EXPECT_TRUE(batchCountCheck(log, scene, {}).passed);
    batch(2, 2, 6);
    const CheckResult unsaid = batchCountCheck(log, scene, {});
    EXPECT_FALSE(unsaid.passed);
    EXPECT_EQ(unsaid.detail,
              "run 2, batch 2: 6 candidates of the 8 asked, and the panel said nothing of why");
    const std::string said =
        shortfallLines("Run status\nCandidate Search Exhaustion\nMatch 1 of 3");
    EXPECT_EQ(said, "\"Candidate Search Exhaustion\"");
    const CheckResult explained = batchCountCheck(log, scene, {{{2, 2}, said}});
    EXPECT_TRUE(explained.passed);
    EXPECT_NE(explained.detail.find("the panel said \"Candidate Search Exhaustion\""),
              std::string::npos);
}

class MatchFade : public HeardSides {
  protected:
    // Beside the three renders, two candidates that share most of their sound, as candidates
    // of one project do: the same tone, each with a little of another.
    void SetUp() override {
        HeardSides::SetUp();
        for (const double other : {330.0, 495.0}) {
            const std::vector<double> shared = tone(220.0);
            const std::vector<double> own = tone(other);
            std::vector<double> samples(shared.size());
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] = shared[i] + 0.3 * own[i];
            }
            ASSERT_TRUE(standin::writeAudioFile(
                (folder_ / ("renders/" + std::to_string(audio_.size()) + ".wav")).string(), samples,
                2, kRate));
            audio_.push_back(samples);
        }
    }

    // The outputs from a vote on: render `from` at full gain, faded out by the gain the panel's
    // timer writes every `tick` seconds, `gap` seconds of silence, then render `to` faded in the
    // same way. A gap below 0: no silence, the fade-in's first gain written that long before its
    // first block plays.
    std::vector<OutputBlock> switchHeard(double fadeSeconds, double tick, double gap,
                                         std::size_t from, std::size_t to) const {
        std::vector<OutputBlock> blocks;
        const double blockSeconds = static_cast<double>(kBlock) / kRate;
        const auto gainAt = [&](double t) {
            // The timer writes the raised cosine's value at its last turn.
            const double written = std::floor(t / tick) * tick;
            const double g = fadeSeconds > 0.0 ? std::clamp(written / fadeSeconds, 0.0, 1.0) : 1.0;
            return 0.5 + 0.5 * std::cos(std::numbers::pi * g);
        };
        const double fadeStart = 0.1;
        const double fadeInStart = fadeStart + fadeSeconds + std::max(gap, 0.0);
        const double lead = std::max(-gap, 0.0);
        for (double t = 0.0; t < fadeInStart + fadeSeconds + 0.2; t += blockSeconds) {
            const bool out = t < fadeInStart;
            const std::size_t render = out ? from : to;
            const double gain =
                out ? (t < fadeStart ? 1.0 : gainAt(t - fadeStart))
                    : (t < fadeInStart ? 0.0 : 1.0 - gainAt(t - fadeInStart + lead));
            OutputBlock block{kWindowStart + std::fmod(t, kSeconds), kRate, {}};
            const auto first = static_cast<std::size_t>(std::fmod(t, kSeconds) * kRate);
            for (std::size_t i = 0; i < kBlock; ++i) {
                const std::size_t frame = (first + i) % (audio_[render].size() / 2);
                block.stereo.push_back(0.5 * gain * audio_[render][2 * frame]);
                block.stereo.push_back(0.5 * gain * audio_[render][2 * frame + 1]);
            }
            blocks.push_back(std::move(block));
        }
        return blocks;
    }

    std::string refusal(double heardFade, double sceneFade, double tick = 1.0 / 30.0,
                        double gap = 0.05, std::size_t from = 1, std::size_t to = 2) const {
        const auto file = [&](std::size_t render) {
            return (folder_ / ("renders/" + std::to_string(render) + ".wav")).string();
        };
        return fadeRefusal(hearFade(switchHeard(heardFade, tick, gap, from, to), file(from),
                                    file(to), kWindowStart),
                           sceneFade);
    }
};

TEST_F(MatchFade, ASwitchIsHeardAsAFadeOfTheScenesLength) {
    EXPECT_EQ(refusal(0.25, 0.25), "");
    EXPECT_EQ(refusal(0.1, 0.1), "");
    EXPECT_EQ(refusal(0.1, 0.1, 0.05), "") << "a timer slowed by a busy machine";
    EXPECT_EQ(refusal(0.0, 0.0), "");
    EXPECT_NE(refusal(0.0, 0.25).find("largest steps 100 % and 100 %"), std::string::npos)
        << refusal(0.0, 0.25);
    EXPECT_NE(refusal(0.0, 0.3), "") << "no fade where the scene asks one";
    EXPECT_EQ(refusal(0.0, 0.1), "") << "a fade that short may be written at once";
    EXPECT_NE(refusal(1.0, 0.25).find("faded out over"), std::string::npos)
        << "a fade four times too long";
    EXPECT_NE(refusal(0.25, 0.0), "") << "a fade where the scene asks none";
}

// The panel's timer may write the first gain of the fade-in before REAPER plays a block of the
// silenced pair: at a 0.1 s fade the render after comes in at a quarter of its gain straight
// after the render before at a quarter of its own. Renders that share most of their sound are
// still told apart, and a switch with no fade and no silence is still two steps.
TEST_F(MatchFade, ASwitchBetweenCandidatesAlikeIsHeardWithNoSilenceBetween) {
    constexpr double kTick = 1.0 / 30.0;
    EXPECT_EQ(refusal(0.1, 0.1, kTick, -kTick, 3, 4), "");
    EXPECT_EQ(refusal(0.25, 0.25, kTick, -kTick, 3, 4), "");
    EXPECT_NE(refusal(0.0, 0.25, kTick, 0.0, 3, 4).find("largest steps 100 % and 100 %"),
              std::string::npos)
        << refusal(0.0, 0.25, kTick, 0.0, 3, 4);
    // The same render on both sides of the switch: only the gain of both is heard.
    EXPECT_EQ(refusal(0.1, 0.1, kTick, -kTick, 3, 3), "") << "a short fade written at once";
    EXPECT_EQ(refusal(0.25, 0.25, kTick, -kTick, 3, 3), "");
    EXPECT_NE(refusal(0.0, 0.25, kTick, 0.0, 3, 3).find("fell no lower than 100 %"),
              std::string::npos)
        << refusal(0.0, 0.25, kTick, 0.0, 3, 3);
}

} // namespace
} // namespace tonvik::host
