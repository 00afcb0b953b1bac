// Render settings taken over for a render and given back verified, and the render files.

#include "reaper/render/ReaperRenderSettings.h"
#include "ReaperRenderScene.h"
#include "reaper/render/ReaperRenderSettingsRecord.h"

#include <fstream>
#include <set>
#include <thread>

namespace tonvik::test {
namespace {

// The tests follow the order a render uses: snapshot, configure, restore. The snapshot has to come
// first, since after configure the project holds the render's settings and not the user's.
class ReaperRenderSettingsTest : public ReaperRenderScene {
  protected:
    ResolvedListenWindow window{.start = 2.0, .end = 3.5};

    RenderOperation operation() { return RenderOperation::of(*adapter); }

    std::optional<RenderSettingsSnapshot> snapshot(bool lowerQuality) {
        return snapshotRenderSettings(api(), operation(), lowerQuality);
    }
    bool configure(bool lowerQuality, const std::string& pattern = "p") {
        return configureRenderSettings(api(), operation(), window, folder.string(), pattern,
                                       lowerQuality);
    }
};

TEST_F(ReaperRenderSettingsTest, WithoutLowerQualityTheProjectRateIsLeftAndAudioNeverRestarts) {
    // Values set by the user before the snapshot, so that a restore which merely wrote defaults
    // would be noticed. The copies for comparison are taken after these edits.
    project->renderNumbers["RENDER_TAILMS"] = 250.0;
    project->renderTexts["RENDER_FILE"] = "/Users/mix/Bounces";
    const auto before = project->renderNumbers;
    const auto texts = project->renderTexts;
    const std::optional<RenderSettingsSnapshot> saved = snapshot(false);
    ASSERT_TRUE(saved);
    // The device rate matters only when the project rate is going to be forced, so this snapshot
    // does not record one.
    EXPECT_FALSE(saved->deviceSampleRateRecorded);
    EXPECT_EQ(saved->numbers.size(), 16u);
    ASSERT_TRUE(configure(false));
    EXPECT_EQ(project->renderNumbers["RENDER_STARTPOS"], 2.0);
    EXPECT_EQ(project->renderNumbers["RENDER_ENDPOS"], 3.5);
    EXPECT_EQ(project->renderTexts["RENDER_FILE"], folder.string());
    EXPECT_EQ(project->renderTexts["RENDER_FORMAT"], "evaw");
    // The project's forced rate stays switched off, so the device keeps its rate and the restore
    // has no reason to restart audio.
    EXPECT_EQ(project->renderNumbers["PROJECT_SRATE_USE"], 0.0);
    EXPECT_EQ(host.callCount("Audio_Quit"), 0);
    ASSERT_TRUE(restoreRenderSettings(api(), *saved, operation()));
    EXPECT_EQ(project->renderNumbers, before);
    EXPECT_EQ(project->renderTexts, texts);
    EXPECT_EQ(host.audioRestarts(), 0);
}

TEST_F(ReaperRenderSettingsTest, LowerQualityRestartsAudioOnlyWhenTheRateDidNotReturn) {
    const std::optional<RenderSettingsSnapshot> saved = snapshot(true);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->deviceSampleRate, 48000.0);
    ASSERT_TRUE(configure(true));
    EXPECT_EQ(project->renderNumbers["PROJECT_SRATE"], 32000.0);
    EXPECT_EQ(host.deviceRate(), 32000.0); // the forced rate holds the device
    // Writing the settings back switches the forced rate off, but the device stays at 32000. It
    // differs from the recorded 48000, so audio is restarted once and the device comes back at its
    // native rate.
    ASSERT_TRUE(restoreRenderSettings(api(), *saved, operation()));
    EXPECT_EQ(host.audioRestarts(), 1);
    EXPECT_EQ(host.deviceRate(), 48000.0);

    // A project already at the device's rate: the rate returns without a restart.
    project->renderNumbers["PROJECT_SRATE"] = 48000.0;
    project->renderNumbers["PROJECT_SRATE_USE"] = 1.0;
    const std::optional<RenderSettingsSnapshot> forced = snapshot(true);
    ASSERT_TRUE(forced);
    ASSERT_TRUE(configure(true));
    ASSERT_TRUE(restoreRenderSettings(api(), *forced, operation()));
    // The count is still the 1 from the first half: writing back the forced 48000 moved the device
    // by itself.
    EXPECT_EQ(host.audioRestarts(), 1);
}

TEST_F(ReaperRenderSettingsTest, ARateThatNeverReturnsStaysPending) {
    ReaperHostAdapter& a = reaper();
    // The snapshot goes straight into the adapter's pending slot, where its restore looks for it.
    a.pendingRenderSettings() = snapshot(true);
    ASSERT_TRUE(a.pendingRenderSettings());
    ASSERT_TRUE(configure(true));
    // The device now comes back from a restart at 44100 instead of the recorded 48000. The restore
    // reports failure and keeps its record after a single restart, without trying again and again.
    host.deviceNativeRate = 44100.0;
    EXPECT_FALSE(a.restorePendingRenderSettings());
    EXPECT_TRUE(a.pendingRenderSettings());
    EXPECT_EQ(host.audioRestarts(), 1);
    host.deviceNativeRate = 48000.0;
    // With the native rate right again, the kept record is enough to finish the restore, and only
    // then is it dropped.
    EXPECT_TRUE(a.restorePendingRenderSettings());
    EXPECT_FALSE(a.pendingRenderSettings());
}

TEST_F(ReaperRenderSettingsTest, TheDeviceRateIsOneNumber) {
    // Blanks and a line end around the number are accepted. Anything after it, such as "Hz", makes
    // the whole text no rate, and so does a number that is zero, negative or infinite.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"48000", 48000.0},
        {" 48000 ", 48000.0},
        {"44100.0\n", 44100.0},
        {"48000 Hz", {}},
        {"0", {}},
        {"-48000", {}},
        {"", {}},
        {"inf", {}}};
    for (const auto& [text, rate] : cases) {
        host.deviceRateText = text;
        EXPECT_EQ(renderDeviceSampleRate(api(), operation()), rate) << '"' << text << '"';
    }
    host.audioQuit();
    host.deviceRateText.reset();
    EXPECT_FALSE(renderDeviceSampleRate(api(), operation())); // silent until Audio_Init
}

TEST_F(ReaperRenderSettingsTest, ATextThatFillsTheBufferTakesNoSnapshotAndChangesNothing) {
    // The prefix has 17 characters, so the path is 5000 long. Read into a smaller buffer it would
    // come back cut, and a restore from that would overwrite the user's path with the short one.
    // No snapshot is taken instead.
    const std::string longFile = "/Volumes/Archive/" + std::string(5000 - 17, 'x');
    project->renderTexts["RENDER_FILE"] = longFile;
    const int changes = project->changeCount;
    EXPECT_FALSE(snapshot(false));
    EXPECT_EQ(project->renderTexts["RENDER_FILE"], longFile);
    // The refusal comes while reading, before any write to the project.
    EXPECT_EQ(project->changeCount, changes);

    // 4094 bytes still fit with room to spare.
    project->renderTexts["RENDER_FILE"] = std::string(4094, 'y');
    const std::optional<RenderSettingsSnapshot> saved = snapshot(false);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(configure(false));
    EXPECT_TRUE(restoreRenderSettings(api(), *saved, operation()));
    EXPECT_EQ(project->renderTexts["RENDER_FILE"], std::string(4094, 'y'));
}

TEST_F(ReaperRenderSettingsTest, ASettingThatReadsBackWrongStaysPending) {
    ReaperHostAdapter& a = reaper();
    a.pendingRenderSettings() = snapshot(false);
    ASSERT_TRUE(configure(false));
    // Right after its write is read back, something else rewrites RENDER_PATTERN.
    host.afterCall("GetSetProjectInfo_String", 3,
                   [&] { project->renderTexts["RENDER_PATTERN"] = "other"; });
    // The write had already read back right, so only a check made after it can notice the change.
    // The record is kept, and the second try, with nothing interfering, succeeds.
    EXPECT_FALSE(a.restorePendingRenderSettings());
    EXPECT_TRUE(a.pendingRenderSettings());
    EXPECT_TRUE(a.restorePendingRenderSettings());
    EXPECT_EQ(project->renderTexts["RENDER_PATTERN"], "$project");
}

TEST_F(ReaperRenderSettingsTest, ARestoreWaitsForItsProject) {
    ReaperHostAdapter& a = reaper();
    a.pendingRenderSettings() = snapshot(false);
    ASSERT_TRUE(configure(false));
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    host.selectProject(other);
    // The record belongs to the first project. With another tab active the restore fails without
    // writing there, and it stays pending until its own project is selected.
    EXPECT_FALSE(a.restorePendingRenderSettings());
    EXPECT_EQ(other->renderTexts["RENDER_PATTERN"], "$project");
    host.selectProject(project);
    EXPECT_TRUE(a.restorePendingRenderSettings());
}

// The settings' record reads back as the snapshot it was written from, whatever a text holds;
// a record cut short or broken anywhere is none.
TEST_F(ReaperRenderSettingsTest, TheRecordReadsBackWholeOrNotAtAll) {
    std::optional<RenderSettingsSnapshot> taken = snapshot(true);
    ASSERT_TRUE(taken);
    // Tabs and line ends separate the record's fields and lines, so a text holding them has to be
    // escaped. The closing backslash and t are two plain characters that must not come back as a
    // tab.
    taken->texts.emplace_back("RENDER_FILE", "a\tb\\c\nd\re\\t");
    const std::string text = serializeRenderSettingsRecord(*taken);
    const std::optional<RenderSettingsSnapshot> back = deserializeRenderSettingsRecord(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameRenderSettings(*back, *taken));
    const std::string header = "render_settings_restore_v1\n";
    // Two records cut short, then whole lines with one thing wrong: an infinite rate, a flag of 2,
    // no D line before the first setting, a setting without a name, an unknown line kind, and
    // another version in the header. Half a record is refused, since restoring from it would leave
    // some settings unrestored.
    for (const std::string& broken :
         {text.substr(0, text.size() - 1), text.substr(0, header.size() + 3),
          header + "D\t1\tinf\n", header + "D\t2\t44100\n", header + "N\tRENDER_SRATE\t48000\n",
          header + "D\t0\t0\nN\t\t48000\n", header + "D\t0\t0\nX\tRENDER_SRATE\t1\n",
          std::string("render_settings_restore_v2\nD\t0\t0\n")}) {
        EXPECT_FALSE(deserializeRenderSettingsRecord(broken)) << broken;
    }
}

TEST_F(ReaperRenderSettingsTest, PatternsAreUniqueAndTheLookupFindsOnlyTheRender) {
    std::set<std::string> patterns;
    for (int i = 0; i < 100; ++i) {
        patterns.insert(renderPattern("baseline"));
    }
    // A set drops repeats, so 100 entries mean that no two patterns were the same, even when made
    // in quick succession for one label.
    EXPECT_EQ(patterns.size(), 100u);
    EXPECT_TRUE(patterns.begin()->starts_with("candidate_native_probe_baseline_"));

    const std::string pattern = renderPattern("1");
    EXPECT_FALSE(findRenderedWav(folder, pattern));
    // Three near misses, none of which is the render: a peaks file beside it, an upper-case
    // extension, and the right name one folder down.
    std::ofstream(folder / (pattern + ".wav.reapeaks")) << "peaks";
    std::ofstream(folder / (pattern + ".WAV")) << "upper";
    std::filesystem::create_directories(folder / "nested");
    std::ofstream(folder / "nested" / (pattern + ".wav")) << "nested";
    EXPECT_FALSE(findRenderedWav(folder, pattern));
    std::ofstream(folder / (pattern + ".wav")) << "render";
    EXPECT_EQ(findRenderedWav(folder, pattern), folder / (pattern + ".wav"));
    // An empty or missing folder gives no result instead of an exception.
    EXPECT_FALSE(findRenderedWav({}, pattern));
    EXPECT_FALSE(findRenderedWav(folder / "missing", pattern));

    EXPECT_EQ(renderMediaSidecars("/r/a.wav"),
              (std::vector<std::filesystem::path>{"/r/a.wav.reapeaks", "/r/a.reapeaks"}));
    // Both the probe's prefix and a known lower-case extension are needed. "Saved render #1.wav"
    // has the extension but not the prefix, so it is not taken for one of the probe's files.
    EXPECT_TRUE(isProbeRenderMediaFile("/r/candidate_native_probe_x.reapeaks"));
    EXPECT_FALSE(isProbeRenderMediaFile("/r/candidate_native_probe_x.WAV"));
    EXPECT_FALSE(isProbeRenderMediaFile("/r/Saved render #1.wav"));
}

} // namespace
} // namespace tonvik::test
