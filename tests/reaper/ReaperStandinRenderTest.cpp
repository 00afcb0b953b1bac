// The simulated host's render action: the master mix of the Listen window written as REAPER's
// render settings say, sample for sample as the mix rules predict.

#include "ReaperRenderScene.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/render/ReaperRenderSettings.h"
#include "standin/reaper/StandinFader.h"

#include <functional>

namespace tonvik::test {
namespace {

// Renders a fixed one-second window of a tone through the same settings code the adapter uses,
// then reads the written WAV back and compares its samples with predicted ones. The fixture puts
// the tone on a track before each test, and render() does the round trip: configure, run the
// render action, find the file by its pattern, return interleaved samples. Tests take an untouched
// render as the reference and change the project or the settings after it. Settings changes have
// to come between configureRenderSettings and the render command, so one test does these steps
// itself.
class ReaperStandinRenderTest : public ReaperRenderScene {
  protected:
    ResolvedListenWindow window{.start = 0.5, .end = 1.5};
    MediaTrack* track = host.addTrack(project, "Tone");

    void SetUp() override {
        // A 100 Hz tone at half scale, sampled at 44.1 kHz, so the mix resamples it.
        host.addSourceItem(track, standin::StandinPcmSource::tone(100.0, 0.5, 44100.0, 2.0));
    }

    // Renders the window through the adapter's settings; the file's samples.
    std::vector<double> render(bool lowerQuality = false) {
        const RenderOperation operation = RenderOperation::of(*adapter);
        const std::string pattern = renderPattern("test");
        EXPECT_TRUE(configureRenderSettings(api(), operation, window, folder.string(), pattern,
                                            lowerQuality));
        reaperapi::fetch<reaperapi::Main_OnCommand>(api())(reaperapi::kRenderWithLastSettings, 0);
        const std::optional<std::filesystem::path> file = findRenderedWav(folder, pattern);
        // A fatal gtest assertion cannot be used in a function that returns a value, so a missing
        // file is reported by hand and an empty vector goes back to the caller.
        if (!file) {
            ADD_FAILURE() << "no render";
            return {};
        }
        const auto source = standin::StandinPcmSource::fromFile(file->string());
        EXPECT_EQ(source->channels(), 2);
        return source->interleaved();
    }
};

TEST_F(ReaperStandinRenderTest, TheWindowRendersItsFramesExactlyAgainAndAgain) {
    const std::vector<double> first = render();
    // One second at 48000 frames with two channels gives 96000 samples; the lower quality render
    // below has 32000 frames for the same second.
    EXPECT_EQ(first.size(), 2u * 48000u);
    EXPECT_EQ(render(), first);
    EXPECT_EQ(render(true).size(), 2u * 32000u);
    // 0.5 s into a 100 Hz tone at 44.1 kHz, read at 48 kHz: sample 10 lies 10/48000 s later.
    const double at = 2.0 * std::numbers::pi * 100.0;
    // Works out to 22050 + 9.1875 = 22059.1875 source frames, so the expected value lies 0.1875 of
    // the way from frame 22059 to frame 22060, by linear interpolation.
    const double source = (0.5 + 10.0 / 48000.0) * 44100.0;
    const double lower = std::floor(source);
    const double expected = 0.5 * (std::sin(at * lower / 44100.0) +
                                   (source - lower) * (std::sin(at * (lower + 1.0) / 44100.0) -
                                                       std::sin(at * lower / 44100.0)));
    // Samples are interleaved, so index 20 is the left channel of frame 10.
    EXPECT_NEAR(first[20], expected, 1e-9);
}

TEST_F(ReaperStandinRenderTest, EveryWrittenValueChangesTheSamplesAsPredicted) {
    const std::vector<double> dry = render();
    MediaTrack* bus = host.addTrack(project, "Bus");
    // At 0.5 this gain leaves the signal as it is, which lets the cases that ignore the plug-in be
    // compared with a dry render made before it was added. The factor is twice the value: 0.25
    // gives 0.5 and 0.0 gives silence.
    const int fx =
        host.addFx(track, "Test Gain", {{"Gain", "gain", 0.5}}, standin::kTestGainFxIdent);
    // Wet is addressed as the third parameter from the end, so the index does not depend on how
    // many parameters are listed for the plug-in.
    const int wet = static_cast<int>(track->fx[0].parameters.size()) - 3;
    struct Case {
        const char* name;
        std::function<void()> write;
        double left, right; // predicted factors on the dry samples
    };
    const std::vector<Case> cases = {
        {"volume", [&] { track->info["D_VOL"] = 0.25; }, 0.25, 0.25},
        {"pan", [&] { track->info["D_PAN"] = 0.5; }, 0.5, 1.0},
        {"phase", [&] { track->info["B_PHASE"] = 1.0; }, -1.0, -1.0},
        {"mute", [&] { track->info["B_MUTE"] = 1.0; }, 0.0, 0.0},
        {"solo elsewhere", [&] { bus->info["I_SOLO"] = 1.0; }, 0.0, 0.0},
        {"master send", [&] { track->info["B_MAINSEND"] = 0.0; }, 0.0, 0.0},
        {"send",
         [&] {
             // The direct path stays at 1.0 and the bus adds the same signal at 0.5, hence 1.5.
             host.addSend(track, bus);
             track->sends[0].info["D_VOL"] = 0.5;
         },
         1.5, 1.5},
        {"FX parameter", [&] { track->fx[0].parameters[0].value = 0.25; }, 0.5, 0.5},
        {"Wet",
         [&] {
             // With the gain at zero the processed signal is silent, so half wet leaves just the
             // dry half, 0.5.
             track->fx[0].parameters[0].value = 0.0;
             track->fx[0].parameters[static_cast<std::size_t>(wet)].value = 0.5;
         },
         0.5, 0.5},
        {"FX off",
         [&] {
             // The zero gain would silence the track if the plug-in still ran; a factor of 1.0
             // shows that it is bypassed.
             track->fx[0].parameters[0].value = 0.0;
             track->fx[0].enabled = false;
         },
         1.0, 1.0},
        {"static stage",
         [&] {
             // The predicted factor is 10^(-6/20), a cut of 6 dB; the legacy stage below must
             // reach the same factor through its parameter.
             host.appendFx(project->master, host.newStaticNormGain());
             project->master->fx[0].serializedState = "AACAPwAAcMI=";
         },
         0.5011872336272722, 0.5011872336272722},
        {"legacy stage",
         [&] {
             host.appendFx(project->master, host.newLegacyNormGain());
             project->master->fx[0].parameters[0].value = 0.375;
         },
         0.5011872336272722, 0.5011872336272722},
        {"envelope",
         [&] {
             // The point holds a fader position, not a gain, so the gain of 0.125 is converted
             // first. One point at time zero sets the level for the whole window.
             host.addTrackEnvelope(track, "<VOLENV2")->points = {
                 {0.0, standin::faderPositionOfGain(0.125)}};
         },
         0.125, 0.125},
    };
    ASSERT_EQ(fx, 0);
    for (const Case& c : cases) {
        // The cases write into the shared project, so the state is copied before each one and put
        // back after it; otherwise the factors would multiply from case to case.
        const auto savedTrack = track->info;
        const auto savedBus = bus->info;
        const auto savedFx = track->fx;
        const auto savedSends = track->sends;
        c.write();
        const std::vector<double> wetSamples = render();
        ASSERT_EQ(wetSamples.size(), dry.size()) << c.name;
        double worst = 0.0;
        for (std::size_t i = 0; i < dry.size(); ++i) {
            // Even indexes are left samples and odd ones right, which is how pan can have two
            // different factors.
            worst = std::max(worst,
                             std::fabs(wetSamples[i] - dry[i] * (i % 2 == 0 ? c.left : c.right)));
        }
        EXPECT_LT(worst, 1e-9) << c.name;
        track->info = savedTrack;
        bus->info = savedBus;
        track->fx = savedFx;
        track->sends = savedSends;
        project->master->fx.clear();
        // Walks a copy of the list, because deleteEnvelope changes the track's own list while the
        // loop runs.
        for (TrackEnvelope* envelope : std::vector<TrackEnvelope*>(track->envelopes)) {
            host.deleteEnvelope(envelope);
        }
    }
}

TEST_F(ReaperStandinRenderTest, AuditionTracksAreNeverMixed) {
    const std::vector<double> dry = render();
    MediaTrack* a = ensureAuditionTrack(api(), AuditionTrack::A, adapter.get());
    // This tone covers the window at the same level as the first one, so mixing it in would break
    // the exact comparison.
    host.addSourceItem(a, standin::StandinPcmSource::tone(440.0, 0.5, 48000.0, 2.0));
    EXPECT_EQ(render(), dry);
}

TEST_F(ReaperStandinRenderTest, SettingsTheProbeClearsVisiblyChangeTheFile) {
    const RenderOperation operation = RenderOperation::of(*adapter);
    // Applies the change after the regular settings are written, so the render action sees it. A
    // null result means that no WAV was found, which two of the cases below expect.
    const auto fileFor = [&](const std::function<void()>& change) {
        const std::string pattern = renderPattern("changed");
        configureRenderSettings(api(), operation, window, folder.string(), pattern, false);
        change();
        host.runCommand(reaperapi::kRenderWithLastSettings, 0);
        const std::optional<std::filesystem::path> file = findRenderedWav(folder, pattern);
        return file ? standin::StandinPcmSource::fromFile(file->string()) : nullptr;
    };
    EXPECT_EQ(fileFor([] {})->frameCount(), 48000u);
    // Two seconds instead of one: the render covers the whole length of the tone, not the window.
    EXPECT_EQ(fileFor([&] { project->renderNumbers["RENDER_BOUNDSFLAG"] = 1.0; })->frameCount(),
              96000u);
    // Again 96000 frames, here the one-second window followed by one second of tail.
    EXPECT_EQ(fileFor([&] { project->renderNumbers["RENDER_TAILFLAG"] = 1.0; })->frameCount(),
              96000u);
    EXPECT_EQ(fileFor([&] { project->renderNumbers["RENDER_CHANNELS"] = 1.0; })->channels(), 1);
    // The tone peaks near 0.5, so a highest sample of 1.0 shows that the level was raised.
    const auto normalised = fileFor([&] { project->renderNumbers["RENDER_NORMALIZE"] = 1.0; });
    EXPECT_NEAR(
        *std::max_element(normalised->interleaved().begin(), normalised->interleaved().end()), 1.0,
        1e-9);
    EXPECT_EQ(fileFor([&] { project->renderTexts["RENDER_FORMAT"] = "ffia"; }), nullptr);
    EXPECT_EQ(fileFor([&] { project->renderNumbers["RENDER_SETTINGS"] = 1.0; }), nullptr);
    const std::size_t tracks = project->tracks.size();
    fileFor([&] { project->renderNumbers["RENDER_ADDTOPROJ"] = 1.0; });
    EXPECT_EQ(project->tracks.size(), tracks + 1);
    // The peak side file in either naming.
    host.peaksReplaceExtension = true;
    const std::string pattern = renderPattern("peaks");
    configureRenderSettings(api(), operation, window, folder.string(), pattern, false);
    project->renderNumbers["RENDER_ADDTOPROJ"] = 0.0;
    host.runCommand(reaperapi::kRenderWithLastSettings, 0);
    // With the switch on, the peak file's name is the pattern followed directly by .reapeaks, with
    // no .wav in between.
    EXPECT_TRUE(exists((folder / (pattern + ".reapeaks")).string()));
}

} // namespace
} // namespace tonvik::test
