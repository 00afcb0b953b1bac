// The listener's measure of the default scene's Listen window, mixed by the simulated REAPER at
// settings of its two targets (the Pad's lowpass cutoff and the Drums' gain), and the listener
// hearing every scene kept on REAPER's outputs.

#include "runner/HeardMeasure.h"
#include "runner/ListenScene.h"
#include "runner/OutputListener.h"
#include "runner/SceneAudio.h"
#include "runner/SceneProject.h"
#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinPcmSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace tonvik::host {
namespace {

namespace fs = std::filesystem;

class DefaultSceneMeasure : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneReadResult read = readListenScene(TONVIK_DEFAULT_SCENE);
        ASSERT_TRUE(read.scene) << read.error;
        scene_ = *read.scene;
        std::string pattern = (fs::temp_directory_path() / "tonvik-measure-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::create_directories(folder_ / "sources");
        built_ = buildSceneProject(host_, scene_, (folder_ / "project").string(),
                                   (folder_ / "sources").string());
    }
    void TearDown() override { fs::remove_all(folder_); }

    HeardMeasure measure(const std::vector<double>& values, ListenerMeasure kind) {
        const std::vector<double> mix = mixWindow(host_, scene_, built_, &values);
        const std::optional<HeardMeasure> heard =
            sceneMeasure(mix, 2, scene_.sampleRate, 1.0, kind);
        EXPECT_TRUE(heard);
        return heard.value_or(HeardMeasure{});
    }

    standin::ReaperStandin host_;
    ListenScene scene_;
    fs::path folder_;
    SceneProject built_;
};

// Far from the goal in the targets' values, yet at the goal's centroid (fewer drums and a higher
// cutoff): the centroid cannot tell the two settings apart, the band levels can, by far more than
// the listener can hear.
TEST_F(DefaultSceneMeasure, BandLevelsTellApartWhatOneCentroidCannot) {
    const std::vector<double> goal = scene_.listener.goal;
    const double goalCentroid = measure(goal, ListenerMeasure::spectralCentroid).centroidHz;
    // The cutoff at which the mix with the drums lower has the goal's centroid.
    double low = goal[0];
    double high = 0.95;
    for (int step = 0; step < 12; ++step) {
        const double middle = 0.5 * (low + high);
        (measure({middle, 0.15}, ListenerMeasure::spectralCentroid).centroidHz < goalCentroid
             ? low
             : high) = middle;
    }
    const std::vector<double> elsewhere = {0.5 * (low + high), 0.15};
    ASSERT_GT(valuesDistance(elsewhere, goal), 0.2) << elsewhere[0];
    EXPECT_LT(measureDistance(measure(elsewhere, ListenerMeasure::spectralCentroid),
                              measure(goal, ListenerMeasure::spectralCentroid)),
              justNoticeableDistance(ListenerMeasure::spectralCentroid));
    EXPECT_GT(measureDistance(measure(elsewhere, ListenerMeasure::bandLevels),
                              measure(goal, ListenerMeasure::bandLevels)),
              4.0 * justNoticeableDistance(ListenerMeasure::bandLevels));
}

// Over the targets' search ranges, every setting 0.1 or more from the goal's values sounds
// farther from the goal than the listener can miss: the goal is one setting.
TEST_F(DefaultSceneMeasure, OnlySettingsNearTheGoalSoundLikeIt) {
    const std::vector<double> goal = scene_.listener.goal;
    const HeardMeasure target = measure(goal, ListenerMeasure::bandLevels);
    for (double cutoff = 0.2; cutoff <= 0.95; cutoff += 0.075) {
        for (double gain = 0.1; gain <= 0.9; gain += 0.08) {
            const std::vector<double> values = {cutoff, gain};
            if (valuesDistance(values, goal) < 0.1) {
                continue;
            }
            const double heard =
                measureDistance(measure(values, ListenerMeasure::bandLevels), target);
            EXPECT_GT(heard, 2.0 * justNoticeableDistance(ListenerMeasure::bandLevels))
                << "at " << cutoff << ", " << gain;
        }
    }
}

// A second of the goal's own setting, heard from any place of the Listen window (a drum hit at
// its start or in its middle), lies within what the listener cannot tell from the whole window.
TEST_F(DefaultSceneMeasure, ASecondHeardAnywhereSoundsLikeTheWholeWindow) {
    const std::vector<double> goal = scene_.listener.goal;
    const std::vector<double> mix = mixWindow(host_, scene_, built_, &goal);
    const auto second = static_cast<std::ptrdiff_t>(scene_.sampleRate);
    for (const ListenerMeasure kind :
         {ListenerMeasure::bandLevels, ListenerMeasure::spectralCentroid}) {
        const HeardMeasure whole = measure(goal, kind);
        for (double offset = 0.0; offset <= 3.0; offset += 0.25) {
            const auto from = 2 * static_cast<std::ptrdiff_t>(offset * scene_.sampleRate);
            const std::vector<double> slice(mix.begin() + from, mix.begin() + from + 2 * second);
            const std::optional<HeardMeasure> heard =
                sceneMeasure(slice, 2, scene_.sampleRate, 1.0, kind);
            ASSERT_TRUE(heard);
            EXPECT_LT(measureDistance(*heard, whole), justNoticeableDistance(kind))
                << "from " << offset << " s";
        }
    }
}

// An old scene's measure still reads as it did; no measure named is the band levels; any other
// is refused with its key.
TEST(SceneListenerMeasure, ReadsEachMeasureTheSceneNames) {
    std::ifstream in(TONVIK_DEFAULT_SCENE);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string named = "\"measure\": \"bandLevels\", ";
    const std::size_t at = text.find(named);
    ASSERT_NE(at, std::string::npos);
    const auto withMeasure = [&](const std::string& measure) {
        std::string changed = text;
        changed.replace(at, named.size(), measure);
        return readListenSceneText(changed, "scene.json");
    };
    const SceneReadResult old = withMeasure("\"measure\": \"spectralCentroid\", ");
    ASSERT_TRUE(old.scene) << old.error;
    EXPECT_EQ(old.scene->listener.measure, ListenerMeasure::spectralCentroid);
    const SceneReadResult unnamed = withMeasure("");
    ASSERT_TRUE(unnamed.scene) << unnamed.error;
    EXPECT_EQ(unnamed.scene->listener.measure, ListenerMeasure::bandLevels);
    const SceneReadResult other = withMeasure("\"measure\": \"loudness\", ");
    EXPECT_FALSE(other.scene);
    EXPECT_NE(other.error.find("listener.measure: must be \"bandLevels\" or \"spectralCentroid\""),
              std::string::npos)
        << other.error;
}

// Controls of a match whose two sides both play the same render.
class SameSide final : public ListenerControls {
  public:
    bool switchSide(int) override { return true; }
    ListenRunCommandResult vote() override { return {}; }
};

// A project of its own in the folder that plays the render on a track from `start` to `end`,
// looped there, as an audition track plays it.
void playLooped(standin::ReaperStandin& host, const fs::path& folder, const std::string& render,
                double start, double end) {
    ReaProject* project = host.addProject((folder / "audition.rpp").string());
    host.selectProject(project);
    host.addHardwareOutput(project->master, "Out 1/2");
    host.addMediaItem(host.addTrack(project, "A"), start, end - start, render);
    project->repeat = true;
    project->loopStart = start;
    project->loopEnd = end;
    host.playState = 1;
}

// Before's render of every scene kept, played on a track in the Listen window as an audition
// track plays it and heard on REAPER's outputs for the listener's seconds from places all over
// the loop (a block that crosses the loop's end, a drum hit at the window's start), lies within
// what the listener cannot tell from its goal when the goal is Before, with both measures.
TEST(ListenerGoal, BeforeHeardAsBeforeIsBeforeInEveryScene) {
    std::vector<fs::path> scenes = {TONVIK_DEFAULT_SCENE};
    for (const fs::directory_entry& entry : fs::directory_iterator(TONVIK_KEPT_SCENES)) {
        if (entry.path().filename().string().rfind("bad-", 0) != 0) {
            scenes.push_back(entry.path());
        }
    }
    for (const fs::path& path : scenes) {
        SceneReadResult read = readListenScene(path.string());
        ASSERT_TRUE(read.scene) << path << ": " << read.error;
        const ListenScene& scene = *read.scene;
        std::string pattern = (fs::temp_directory_path() / "tonvik-goal-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path folder = pattern;
        fs::create_directories(folder / "sources");
        standin::ReaperStandin host;
        const SceneProject built = buildSceneProject(host, scene, (folder / "project").string(),
                                                     (folder / "sources").string());
        const double start = scene.timeSelectionStart;
        const double end = std::min(scene.timeSelectionEnd, start + scene.renderCapSeconds);
        const std::vector<double> before = mixWindow(host, scene, built, nullptr);
        const std::string render = (folder / "before.wav").string();
        ASSERT_TRUE(standin::writeAudioFile(render, before, 2, scene.sampleRate));

        // A project of its own, on the device the scene's project runs.
        standin::ReaperStandin& player = host;
        playLooped(player, folder, render, start, end);
        const double listenSeconds = std::min(end - start, scene.listener.listenSeconds);
        for (const ListenerMeasure kind :
             {ListenerMeasure::bandLevels, ListenerMeasure::spectralCentroid}) {
            OutputListener listener(player, {before, scene.sampleRate, start, kind}, listenSeconds,
                                    [&](const std::function<bool()>& done, double seconds) {
                                        for (double played = 0.0; played < seconds && !done();
                                             played += 1.0 / 30) {
                                            player.advancePlayback(1.0 / 30);
                                        }
                                        return done();
                                    });
            for (double at = start; at < end; at += 0.37 * (end - start)) {
                player.playPosition = at;
                SameSide controls;
                const std::optional<ListenerVote> vote = listener.decide(controls, 0, 0);
                ASSERT_TRUE(vote && vote->a.distance && vote->b.distance) << path;
                for (const HeardSide* side : {&vote->a, &vote->b}) {
                    EXPECT_LT(*side->distance, justNoticeableDistance(kind))
                        << path.filename() << ", " << distanceText(*side->distance, kind)
                        << " heard from " << at << " s";
                }
            }
        }
        fs::remove_all(folder);
    }
}

// What the runner expects each heard block to carry is what REAPER's outputs played, frame for
// frame, for a block that crosses the loop's end too: a block starting more than half a frame
// past a frame of the sound plays a silent frame at the end before the loop's start.
TEST(HeardStretches, AreWhatTheOutputsPlayedAcrossTheLoopsEnd) {
    constexpr double kRate = 48000.0; // the simulated device's
    constexpr double kStart = 0.5;
    constexpr double kEnd = 1.5;
    std::vector<double> sound(2 * static_cast<std::size_t>((kEnd - kStart) * kRate));
    unsigned noise = 7;
    for (double& sample : sound) {
        noise = noise * 1103515245u + 12345u;
        sample = 0.5 * (static_cast<double>((noise >> 8) % 2001) / 1000.0 - 1.0);
    }
    std::string pattern = (fs::temp_directory_path() / "tonvik-stretches-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string render = (folder / "render.wav").string();
    ASSERT_TRUE(standin::writeAudioFile(render, sound, 2, kRate));
    standin::ReaperStandin host;
    playLooped(host, folder, render, kStart, kEnd);
    std::vector<HeardStretch> stretches;
    std::vector<double> played;
    host.outputsPlayed = [&](const standin::PlayedBlock& block) {
        std::vector<double> heard(2 * block.frames, 0.0);
        for (const auto& [pair, samples] : block.outputs) {
            for (std::size_t i = 0; i < heard.size() && i < samples.size(); ++i) {
                heard[i] += samples[i];
            }
        }
        played.insert(played.end(), heard.begin(), heard.end());
        stretches.push_back({block.position, block.frames, block.rate});
    };
    for (const double share : {0.2, 0.7}) {
        for (const double blockSeconds : {1.0 / 30, 0.3}) {
            stretches.clear();
            played.clear();
            host.playPosition = kEnd - 0.1 + share / kRate;
            for (int block = 0; block < 4; ++block) {
                host.advancePlayback(blockSeconds);
            }
            const std::vector<double> expected = heardStretches(sound, 2, kRate, kStart, stretches);
            ASSERT_EQ(expected.size(), played.size());
            double worst = 0.0;
            for (std::size_t i = 0; i < played.size(); ++i) {
                worst = std::max(worst, std::abs(expected[i] - played[i]));
            }
            EXPECT_LT(worst, 1e-6)
                << "from " << share << " of a frame, blocks of " << blockSeconds << " s";
        }
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace tonvik::host
