// The check that every side heard plays at the Level Target, judged against the stretches of
// its own render that were heard: a second of a drum-led mix lies LU from the whole, a side
// played louder or softer than its render at the Level Target does not.

#include "runner/RunRecording.h"
#include "tests/runner/StereoSignal.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace tonvik::host {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
constexpr double kWindowStart = 1.0;
constexpr double kSeconds = 4.0;
constexpr double kLevelTarget = -20.0;

// A soft tone with a loud burst at the start of every second: its loudness depends on where a
// second of it is taken.
std::vector<double> burstyRender() {
    return stereoSignal(kSeconds, kRate, [](double t) {
        const double amplitude = std::fmod(t, 1.0) < 0.15 ? 0.8 : 0.05;
        return amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * t);
    });
}

void writeWav(const fs::path& path, const std::vector<double>& samples) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(kRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);
}

class HeardLevelCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tonvik-heard-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        render_ = burstyRender();
        writeWav(folder_ / "render.wav", render_);
        RenderRecord record;
        record.file = "render.wav";
        record.loudnessLufs = fileLoudnessLufs((folder_ / "render.wav").string());
        ASSERT_TRUE(record.loudnessLufs);
        log_.renders.push_back(record);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // `seconds` of the render heard from `from` seconds into it, in blocks of `blockFrames` as
    // REAPER's outputs carry them (a block that crosses the render's end goes on from its start,
    // as the loop plays it), at the gain that puts the whole render at the Level Target and
    // `extraDb` more.
    HeardSide heardSide(double from, double extraDb, std::size_t blockFrames = 1600,
                        double seconds = 1.0) const {
        const double gain =
            std::pow(10.0, (kLevelTarget - *log_.renders[0].loudnessLufs + extraDb) / 20.0);
        const auto frames = static_cast<std::size_t>(render_.size() / 2);
        HeardSide side;
        std::vector<double> heard;
        for (std::size_t block = 0;
             static_cast<double>(block * blockFrames) < seconds * kRate - 0.5; ++block) {
            const double start = from + static_cast<double>(block * blockFrames) / kRate;
            side.stretches.push_back(
                {kWindowStart + std::fmod(start, kSeconds), blockFrames, kRate});
            for (std::size_t i = 0; i < blockFrames; ++i) {
                const std::size_t frame =
                    (static_cast<std::size_t>(std::llround(start * kRate)) + i) % frames;
                heard.push_back(gain * render_[2 * frame]);
                heard.push_back(gain * render_[2 * frame + 1]);
            }
        }
        side.loudness = measureLoudness(heard, 2, kRate);
        return side;
    }

    CheckResult check(const HeardSide& side) {
        MatchRecord match;
        match.vote.a = side;
        match.vote.b = side;
        match.renders = {0, 0};
        log_.matches = {match};
        return heardLevelCheck(log_, kLevelTarget, folder_.string(), kWindowStart);
    }

    fs::path folder_;
    std::vector<double> render_;
    RunLog log_;
};

TEST_F(HeardLevelCheck, JudgesEachSideByTheStretchesOfItsRenderThatWereHeard) {
    struct Case {
        const char* what;
        double from;
        double extraDb;
        std::size_t blockFrames;
        double seconds;
        bool passes;
    };
    const Case cases[] = {
        {"a second from a burst, as its render plays it", 0.0, 0.0, 1600, 1.0, true},
        {"a second between bursts, as its render plays it", 0.4, 0.0, 1600, 1.0, true},
        {"a second that runs past the render's end into its start", 3.6, 0.0, 1600, 1.0, true},
        {"half a second whose first block crosses the render's end into the burst at its start",
         3.8, 0.0, 12000, 0.5, true},
        {"played 12 dB above its render at the Level Target", 0.4, 12.0, 1600, 1.0, false},
        {"played 2 dB below", 0.4, -2.0, 1600, 1.0, false},
    };
    for (const Case& c : cases) {
        const HeardSide side = heardSide(c.from, c.extraDb, c.blockFrames, c.seconds);
        ASSERT_TRUE(side.loudness) << c.what;
        EXPECT_EQ(check(side).passed, c.passes) << c.what << ": " << check(side).detail;
    }
    // A second of it lies well away from the whole: a check against the Level Target alone would
    // refuse a side played exactly right.
    EXPECT_GT(std::abs(heardSide(0.4, 0.0).loudness->integratedLufs - kLevelTarget), 0.5);
}

TEST_F(HeardLevelCheck, ASideHeardSilentFails) {
    HeardSide side;
    EXPECT_FALSE(check(side).passed);
    EXPECT_NE(check(side).detail.find("nothing was heard"), std::string::npos);
}

} // namespace
} // namespace tonvik::host
