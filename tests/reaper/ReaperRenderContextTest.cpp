// The render context and the solo/mute fingerprint on the simulated host: what changes them,
// what does not, when they give none, and the cache that answers an unchanged project.

#include "ReaperRenderContextScene.h"
#include "standin/reaper/StandinPcmSource.h"

#include <array>
#include <chrono>
#include <functional>

namespace tonvik::test {
namespace {

using ReaperRenderContextTest = ReaperRenderContextScene;

// Runs one list of edits through both results and states for each which of the two must move. Solo
// and mute belong to the fingerprint alone, mix and timing edits to the text alone, and window
// layout, names and the Norm Gain stage's own state to neither.
TEST_F(ReaperRenderContextTest, OnlyWhatARenderHearsChangesTheText) {
    const std::optional<std::string> before = context(true);
    ASSERT_TRUE(before);
    // The project's 44100 is listed even though the render runs at the device's 48000, checked on
    // the next line. The project rate takes over only once PROJECT_SRATE_USE is set, which is the
    // last case in the table.
    EXPECT_NE(before->find("TIMING 120 4 1\nPROJECT_SRATE 44100\n"), std::string::npos);
    EXPECT_NE(before->find("SAMPLE_RATE 48000\n"), std::string::npos);
    EXPECT_NE(before->find("NORM_STAGE " + host.fxGuidText(vocal, normStage)), std::string::npos);
    // The number after the path is the file's size in bytes. The other tests rely on it: "RIFF
    // edge" is listed with 9 and "RIFF media" with 10.
    EXPECT_NE(before->find("MEDIA \"" + projectFolder + "/drums.wav\" 10 "), std::string::npos);
    const std::vector<RenderRelevantTrackMixState> fingerprint =
        adapter->renderRelevantProjectStateFingerprint();
    // One entry each for the vocal, the drums and the master track. The master counts too, as the
    // two entries left at the end of the solo and mute test show.
    ASSERT_EQ(fingerprint.size(), 3u);

    // textChanges and fingerprintChanges are separate because a render sets solo and mute itself
    // only through the fingerprint's side; an edit that moved both or the wrong one would fail by
    // name.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool textChanges;
        bool fingerprintChanges;
    };
    // The order matters: no case undoes its edit, so a later case sees the project with everything
    // above it still in place.
    const std::vector<Case> cases = {
        {"solo", [&] { drums->info["I_SOLO"] = 1.0; }, false, true},
        {"mute", [&] { vocal->info["B_MUTE"] = 1.0; }, false, true},
        {"colour and height", [&] { vocal->uiLines = {"PEAKCOL 255", "TRACKHEIGHT 90 0 0 0 0 0"}; },
         false, false},
        {"FX windows",
         [&] {
             // These lines enter the track's state chunk, so the text stays the same only if the
             // capture drops window layout from the chunk before using it.
             vocal->fxChainWindowLines = {"SHOW 1", "LASTSEL 1", "DOCKED 0"};
             vocal->fx[0].windowLines = {"FLOATPOS 40 40 600 400", "FXSEL 1"};
         },
         false, false},
        {"item name and lock", [&] { drumItem->uiLines = {"SEL 1", "NAME \"Kit\"", "LOCK 1"}; },
         false, false},
        {"Norm Gain bypassed", [&] { vocal->fx[1].enabled = false; }, false, false},
        {"Norm Gain gain", [&] { vocal->fx[1].serializedState = "AACAPwAA+EE="; }, false, false},
        {"an item outside the window", [&] { host.addMediaItem(vocal, 30.0, 2.0, "x.wav"); }, false,
         false},
        {"volume", [&] { vocal->info["D_VOL"] = 0.5; }, true, false},
        {"tempo", [&] { project->bpm = 90.0; }, true, false},
        {"a tempo marker", [&] { project->tempoMarkers.push_back({.time = 12.0, .bpm = 100}); },
         true, false},
        {"play rate", [&] { project->playRate = 1.5; }, true, false},
        {"the item moved", [&] { drumItem->info["D_POSITION"] = 9.0; }, true, false},
        {"a parallel FX", [&] { vocal->fx[0].parallel = "1"; }, true, false},
        {"a hardware output", [&] { project->master->hardwareOutputs[0].info["D_VOL"] = 0.5; },
         true, false},
        {"project sample rate used", [&] { project->renderNumbers["PROJECT_SRATE_USE"] = 1.0; },
         true, false},
    };
    // Each change is made on top of the ones before and compared with the state just before it.
    std::optional<std::string> text = before;
    // Both baselines move forward together at the end of each pass, so one case's difference is
    // not counted again in the next.
    std::vector<RenderRelevantTrackMixState> mix = fingerprint;
    for (const Case& c : cases) {
        c.change();
        host.touch(project);
        const std::optional<std::string> now = context();
        ASSERT_TRUE(now) << c.name;
        // Compares for inequality first and then with the flag, so a case that expects no change
        // fails just as surely as one whose change is missed.
        EXPECT_EQ(*now != *text, c.textChanges) << c.name;
        const std::vector<RenderRelevantTrackMixState> nowMix =
            adapter->renderRelevantProjectStateFingerprint();
        EXPECT_EQ(nowMix != mix, c.fingerprintChanges) << c.name;
        text = now;
        mix = nowMix;
    }
}

// The window starts at 10.0 here. An item that begins at 6.0 and ends three samples past 10.0 is
// left out, and one that ends five samples past it is listed. Exactly four samples is not tried.
TEST_F(ReaperRenderContextTest, AnItemCountsWhenMoreThanFourSamplesOfItLieInTheWindow) {
    writeMedia("edge.wav", "RIFF edge");
    // One sample at the 48000 render rate, about 20.8 microseconds. The tolerance is counted in
    // samples of that rate, so a different device rate in the scene would need a different value
    // here.
    const double sample = 1.0 / 48000.0;
    // 6.0 + 4.0 puts the end on the window's start, and the extra 3 samples are the whole overlap.
    MediaItem* edge = host.addMediaItem(vocal, 6.0, 4.0 + 3 * sample, "edge.wav");
    std::optional<std::string> text = context();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("edge.wav"), std::string::npos);
    // Now five samples overlap. The length is written straight into the item, so the touch that
    // follows is needed to get past the cached text.
    edge->info["D_LENGTH"] = 4.0 + 5 * sample;
    host.touch(project);
    text = context();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("MEDIA \"" + projectFolder + "/edge.wav\" 9 "), std::string::npos);
}

TEST_F(ReaperRenderContextTest, MediaFilesCountByTheirContent) {
    const std::optional<std::string> before = context();
    ASSERT_TRUE(before);
    const std::string path = projectFolder + "/drums.wav";

    // Touched: a new time stamp makes the cached text unusable; the content is the same.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::seconds(5));
    // The text alone cannot tell a rebuild from a cached answer, as both are equal here. A rise in
    // chunk reads is what shows that the project was read again.
    const int chunkReads = host.callCount("GetTrackStateChunk");
    EXPECT_EQ(context(), before);
    EXPECT_GT(host.callCount("GetTrackStateChunk"), chunkReads);

    // The size field stays 10 for both contents, so the text can differ only if the bytes
    // themselves have a part in it.
    writeMedia("drums.wav", "RIFF DRUMS"); // same size, other bytes
    const std::optional<std::string> edited = context();
    ASSERT_TRUE(edited);
    EXPECT_NE(edited, before);

    std::filesystem::remove(path);
    // A missing file gives no context at all, rather than a text without that item.
    EXPECT_FALSE(context());
    std::filesystem::create_directory(path); // there, but no file to read
    EXPECT_FALSE(context());
    // Clears the folder away so that drums.wav is simply absent for the rest of the test.
    std::filesystem::remove(path);

    // An absolute path is read where it is; a relative one needs the project folder.
    const std::string elsewhere = host.resourcePath() + "/elsewhere.wav";
    std::ofstream(elsewhere) << "RIFF";
    setSourceFile(drumItem, elsewhere);
    // From here the project has no folder. The absolute source still resolves, while the relative
    // one set below has nothing to be joined to.
    project->path.clear();
    host.touch(project);
    EXPECT_TRUE(context());
    setSourceFile(drumItem, "drums.wav");
    host.touch(project);
    EXPECT_FALSE(context());
}

// Relative media lie beside the project file, whether REAPER names that folder or its
// recording folder as the project's path; an unsaved project's lie in the media folder REAPER
// names for it, when it names one.
TEST_F(ReaperRenderContextTest, RelativeMediaAreFoundWhereverREAPERKeepsRecordings) {
    // Both readings must lead to the same folder. With the flag on, REAPER's answer is the
    // recording folder, and the media path still has to come out beside the project file.
    for (const bool recordingFolder : {false, true}) {
        SCOPED_TRACE(recordingFolder);
        host.readings.projectPathIsRecordingFolder = recordingFolder;
        host.touch(project);
        const std::optional<std::string> text = context();
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("MEDIA \"" + projectFolder + "/drums.wav\" 10 "), std::string::npos);
    }
    // An unsaved project: with the flag still off, REAPER names no folder for it, and a relative
    // source gives no context.
    project->path.clear();
    host.readings.projectPathIsRecordingFolder = false;
    host.touch(project);
    EXPECT_FALSE(context());
    host.readings.projectPathIsRecordingFolder = true;
    // The file appears only now, in the default media folder, so the path found in the text below
    // cannot come from the saved project's folder.
    const std::string media = host.resourcePath() + "/" + standin::kStandinDefaultMediaFolder;
    std::filesystem::create_directories(media);
    std::ofstream(media + "/drums.wav") << "RIFF media";
    host.touch(project);
    const std::optional<std::string> unsaved = context();
    ASSERT_TRUE(unsaved);
    EXPECT_NE(unsaved->find("MEDIA \"" + media + "/drums.wav\" 10 "), std::string::npos);
    // Without the function there is no folder to ask for, so the result is none even though the
    // file found a moment ago is still there.
    host.removeFunction("GetProjectPathEx");
    host.touch(project);
    EXPECT_FALSE(context());
}

// REAPER quotes a media path holding a double quote with an apostrophe, one holding both with
// a backquote, and escapes nothing.
TEST_F(ReaperRenderContextTest, MediaPathsAreReadInTheQuotesREAPERWritesThem) {
    // Covers the three ways of quoting. The first name holds double quotes only, the second holds
    // both kinds and needs the backquote, and the third holds no quote but a single backslash,
    // which must be taken as it stands and not as an escape.
    for (const std::string name : {"take \"2\".wav", "it's \"best\".wav", "back\\slash.wav"}) {
        SCOPED_TRACE(name);
        writeMedia(name, "RIFF one");
        setSourceFile(drumItem, name);
        host.touch(project);
        const std::optional<std::string> before = context();
        ASSERT_TRUE(before);
        // "RIFF one" and "RIFF two" are both 8 bytes long. A path cut short or unescaped wrongly
        // would find no file and fail the first assertion; the changed text then shows that the
        // content was read.
        writeMedia(name, "RIFF two");
        const std::optional<std::string> after = context();
        ASSERT_TRUE(after);
        EXPECT_NE(after, before);
    }
}

// Samples made in memory are held by the project, as REAPER holds the sources it keeps in the
// project itself: the item's chunk names no file, and the context takes the item by its chunk.
TEST_F(ReaperRenderContextTest, AnItemOfSamplesHeldInTheProjectNamesNoFile) {
    // Starts at 12.0, inside the window, so the item has to be taken into account although there
    // is no file to read for it.
    MediaItem* tone =
        host.addSourceItem(vocal, standin::StandinPcmSource::tone(220.0, 0.1, 48000.0, 4.0), 12.0)
            ->item;
    std::vector<char> chunk(4096);
    const auto getItemChunk = reaperapi::fetch<reaperapi::GetItemStateChunk>(api());
    ASSERT_TRUE(getItemChunk(tone, chunk.data(), static_cast<int>(chunk.size()), false));
    EXPECT_NE(std::string(chunk.data()).find("<SOURCE WAVE\n>\n"), std::string::npos);

    const std::optional<std::string> before = context(true);
    ASSERT_TRUE(before);
    // Asked again without a refresh, so a source with no file does not make the text vary from one
    // call to the next.
    EXPECT_EQ(context(), before);
    // Moving the item changes its chunk only. If the capture skipped items without a file, the
    // text would stay as it was.
    tone->info["D_POSITION"] = 13.0;
    host.touch(project);
    const std::optional<std::string> moved = context();
    ASSERT_TRUE(moved);
    EXPECT_NE(moved, before);
}

// A solo or mute value that could not be put back as it was gives an empty fingerprint, and the
// context follows it to none, although neither value appears in the text. Two tracks with one GUID
// fail in the same way, because their entries would share a key.
TEST_F(ReaperRenderContextTest, UnwritableSoloAndMuteGiveNoFingerprintAndNoContext) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"solo safe", [&] { drums->info["I_SOLO"] = 5.0; }},
        {"half a solo", [&] { drums->info["I_SOLO"] = 1.5; }},
        {"mute not a flag", [&] { drums->info["B_MUTE"] = 0.5; }},
        {"two tracks with one GUID", [&] { drums->guid = vocal->guid; }},
    };
    // Unlike the table in the first test, the cases stand alone: the fields and the GUID of the
    // drums are saved before each edit and put back after it.
    for (const auto& [name, change] : cases) {
        const auto info = drums->info;
        const GUID guid = drums->guid;
        change();
        EXPECT_TRUE(adapter->renderRelevantProjectStateFingerprint().empty()) << name;
        // Nothing touches the project after the edit, so the refresh is what keeps a text cached
        // earlier from being returned.
        EXPECT_FALSE(context(true)) << name;
        drums->info = info;
        drums->guid = guid;
    }
    // A track whose GUID cannot be read is keyed by its slot; audition tracks are left out.
    drums->guidReadable = false;
    vocal->strings["P_EXT:tonvik_audition_role_v1"] = "A";
    const std::vector<RenderRelevantTrackMixState> fingerprint =
        adapter->renderRelevantProjectStateFingerprint();
    // The drums and the master remain. The vocal now carries an audition role and is left out.
    ASSERT_EQ(fingerprint.size(), 2u);
    // "T" is 0x54 and "{" is 0x7B, so a slot key sorts ahead of the GUID keys whatever the order
    // of the tracks.
    EXPECT_EQ(fingerprint[0].key, "TRACK_SLOT:1"); // in byte order, before "{"
    EXPECT_EQ(fingerprint[1].key, host.trackGuidText(project->master));
}

// Equal texts prove nothing about the cache, so each step also counts the GetTrackStateChunk
// calls: no new read means a cached answer, at least one more means a rebuild.
TEST_F(ReaperRenderContextTest, AnUnchangedProjectIsAnsweredFromTheCache) {
    const std::optional<std::string> first = context();
    ASSERT_TRUE(first);
    const int chunkReads = host.callCount("GetTrackStateChunk");
    EXPECT_EQ(context(), first);
    EXPECT_EQ(host.callCount("GetTrackStateChunk"), chunkReads);

    // Makes a change, asks again and expects the same text from a fresh read. The changes used
    // with it must therefore leave the text as it is; an edit that alters the mix belongs in the
    // first test.
    const auto rebuilt = [&](const char* name, const std::function<void()>& change,
                             bool refresh = false) {
        change();
        const int reads = host.callCount("GetTrackStateChunk");
        EXPECT_EQ(context(refresh), first) << name;
        EXPECT_GT(host.callCount("GetTrackStateChunk"), reads) << name;
    };
    rebuilt("a refresh", [] {}, true);
    rebuilt("a change", [&] { host.touch(project); });
    // The adapter's generation is part of what makes a cached text valid, next to the project's
    // change count.
    rebuilt("another generation", [&] { ++adapter->generation; });
    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = host.trackGuidText(vocal);
    rebuilt("a target value written", [&] {
        // Putting the count back leaves the adapter's own write as the one sign of a change. The
        // value written matches the volume the track has, since the text is still expected to
        // equal the first one.
        const int count = project->changeCount;
        ASSERT_TRUE(adapter->setTargetValue(volume, 1.0));
        project->changeCount = count; // as if REAPER had not counted the write
    });

    // Without a change count nothing is cached.
    host.removeFunction("GetProjectStateChangeCount");
    rebuilt("no change count", [] {});
    // The first call after the removal could rebuild merely because the count had disappeared. The
    // second shows that its result was not stored either.
    rebuilt("still no change count", [] {});
}

// The remembered rate holds for one project only and is lost on a switch. A refresh goes to the
// device instead of the memory.
TEST_F(ReaperRenderContextTest, TheDeviceRateIsRememberedPerProjectAndARefreshStartsTheDevice) {
    ASSERT_TRUE(context());
    host.audioQuit();
    // Forces a rebuild while the device is closed, so the rate has to come from memory and not
    // from a cached text.
    host.touch(project);
    EXPECT_TRUE(context()) << "the rate read before is remembered";
    // An ordinary call must not start the device; only the refresh further down may do that.
    EXPECT_EQ(host.audioRestarts(), 0);

    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    host.addTrack(other, "Keys");
    host.selectProject(other);
    EXPECT_FALSE(context()) << "nothing is remembered for this project";
    host.selectProject(project);
    EXPECT_FALSE(context()) << "the memory went with the switch";
    // The refresh opens the device again, which the restart count of 1 on the next line confirms.
    EXPECT_TRUE(context(true));
    EXPECT_EQ(host.audioRestarts(), 1);

    // A successful refresh has just supplied a rate, yet neither text that is no number nor a
    // negative rate falls back on it.
    host.deviceRateText = "none";
    EXPECT_FALSE(context(true));
    host.deviceRateText = "-48000";
    EXPECT_FALSE(context(true));
    // The device still answers -48000 at this point. With the project's own rate in use its answer
    // no longer matters.
    project->renderNumbers["PROJECT_SRATE_USE"] = 1.0;
    EXPECT_TRUE(context(true)) << "the project's own rate needs no device";
}

// Takes away one function at a time and expects no context, so that a capture never leaves a part
// out in silence. A new REAPER call in the capture should get its name here.
TEST_F(ReaperRenderContextTest, EveryFunctionItReadsThroughIsNeeded) {
    const std::vector<const char*> names = {"CountTracks",
                                            "GetTrack",
                                            "GetMasterTrack",
                                            "GetTrackStateChunk",
                                            "GetItemStateChunk",
                                            "CountTrackMediaItems",
                                            "GetTrackMediaItem",
                                            "GetMediaItemInfo_Value",
                                            "GetSetProjectInfo",
                                            "Master_GetPlayRate",
                                            "CountTempoTimeSigMarkers",
                                            "GetTempoTimeSigMarker",
                                            "GetProjectTimeSignature2",
                                            "TrackFX_GetCount",
                                            "TrackFX_GetFXGUID",
                                            "CountTrackEnvelopes",
                                            "GetTrackEnvelope",
                                            "GetEnvelopeStateChunk",
                                            "GetTrackNumSends",
                                            "GetTrackSendInfo_Value",
                                            "GetMediaTrackInfo_Value",
                                            "GetAudioDeviceInfo"};
    for (const char* name : names) {
        // The pointer is kept and put back after the check, so each name is tested with the others
        // present. The refresh matters as well, since a cached text would hide the missing
        // function.
        void* function = host.function(name);
        host.removeFunction(name);
        EXPECT_FALSE(context(true)) << name;
        host.restoreFunction(name, function);
    }
    // Shows that every function is back and that the failures came from the removals.
    EXPECT_TRUE(context(true));
}

// A project switch after each REAPER call of a capture never gives a text of another
// project's mix; neither a switch nor a failed call writes anything.
TEST_F(ReaperRenderContextTest, ASwitchOrAFailureAfterAnyCallGivesNoneOrTheSameText) {
    // The twin has a track of the same name but other contents, so a capture that mixed the two
    // projects would not match the expected text.
    ReaProject* twin = host.addProject("/Users/mix/Songs/Twin.rpp");
    host.addTrack(twin, "Vocal");
    const std::optional<std::string> expected = context(true);
    ASSERT_TRUE(expected);
    // Counts the REAPER calls of one refreshed capture. The loop below then places its fault after
    // each of them in turn, so new calls in the capture are covered without a change here.
    const std::size_t start = host.callLog().size();
    ASSERT_TRUE(context(true));
    const std::size_t calls = host.callLog().size() - start;
    for (int n = 1; n <= static_cast<int>(calls); ++n) {
        for (const bool fail : {false, true}) {
            // The pass before may have left the twin selected, and each capture has to start from
            // the first project.
            host.selectProject(project);
            const int changes = project->changeCount;
            const int twinChanges = twin->changeCount;
            if (fail) {
                // An empty name matches any function, so n counts all REAPER calls and not those
                // of one function.
                host.failCall("", n);
            } else {
                host.switchProjectAfterCall("", n, twin);
            }
            const std::optional<std::string> text = context(true);
            // Only a switch is held to the expected text. After a failed call the checks are the
            // two change counts below.
            if (text && !fail) {
                EXPECT_EQ(text, expected) << n;
            }
            // A capture only reads. A raised count in either project would mean it had written
            // something.
            EXPECT_EQ(project->changeCount, changes);
            EXPECT_EQ(twin->changeCount, twinChanges);
        }
    }
}

TEST_F(ReaperRenderContextTest, TheSimulatedHostServesItemsTempoAndQuestions) {
    std::array<char, 16> small{};
    const auto getItemChunk = reaperapi::fetch<reaperapi::GetItemStateChunk>(api());
    // Sixteen bytes cannot hold the item's chunk. The call has to report failure and not hand back
    // a shortened text.
    EXPECT_FALSE(getItemChunk(drumItem, small.data(), static_cast<int>(small.size()), false));
    std::vector<char> chunk(4096);
    ASSERT_TRUE(getItemChunk(drumItem, chunk.data(), static_cast<int>(chunk.size()), false));
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(std::string(chunk.data()).rfind("<ITEM\nPOSITION 8\n", 0), 0u);
    EXPECT_NE(std::string(chunk.data()).find("<SOURCE WAVE\nFILE \"drums.wav\"\n>\n"),
              std::string::npos);

    const int changes = project->changeCount;
    host.addMediaItem(drums, 1.0, 1.0);
    // Adding an item through the host raises the count by itself, unlike the direct field writes
    // elsewhere, which need host.touch.
    EXPECT_GT(project->changeCount, changes);

    host.messageBoxAnswers = {6};
    bool ranWhileOpen = false;
    host.whileMessageBoxOpen = [&] { ranWhileOpen = true; };
    const auto ask = reaperapi::fetch<reaperapi::ShowMessageBox>(api());
    EXPECT_EQ(ask("Go on?", "Tonvik", 4), 6);
    EXPECT_EQ(ask("Again?", "Tonvik", 4), 7);
    EXPECT_TRUE(ranWhileOpen);
    ASSERT_EQ(host.messageBoxQuestions.size(), 2u);
    EXPECT_EQ(host.messageBoxQuestions[0].text, "Go on?");
    EXPECT_EQ(host.messageBoxQuestions[0].type, 4);
}

} // namespace
} // namespace tonvik::test
