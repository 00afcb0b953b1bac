// The settling check on the simulated host: a plug-in that follows a written value only after
// two seconds on the adapter's clock, the question asked once a batch, what Yes and No do to
// the waits and the renders, an edit while the question is open, and the check's renders
// removed whatever happens.

#include "ReaperRenderProbeScene.h"
#include "reaper/render/ReaperRenderSettling.h"

#include <cmath>
#include <functional>

namespace tonvik::test {
namespace {

// Compared with the progress texts as a whole, so it has to match the adapter's wording to the
// letter. Each such wait is 300 sleeps on the manual clock, or 10 ms a sleep.
constexpr const char* kSettleWait = "Waiting for FX to settle (3 seconds) ... Please wait.";
// The check itself waits four times: after the immediate render, after the values go back,
// after they are written again, and after they go back once more.
constexpr int kCheckSleeps = 4 * 300;

// Adds a second gain FX that follows a written value late, next to the immediate one of the base
// scene. Tests choose slowGains or gains to decide whether the settling check finds a difference.
class ReaperRenderProbeSettlingTest : public ReaperRenderProbeScene {
  protected:
    ReaperRenderProbeSettlingTest() {
        // The question needs a render context, and so media read from a file.
        const std::string path = (folder / "vocal.wav").string();
        standin::writeAudioFile(
            path, standin::StandinPcmSource::tone(440.0, 0.25, 48000.0, 3.0)->interleaved(), 2,
            48000.0);
        // Takes out the tone held in memory that the base scene placed, so the item read from the
        // file is the only one heard.
        vocal->items.clear();
        host.addSourceItem(vocal, standin::StandinPcmSource::fromFile(path));
        slowFx = host.addFx(vocal, "Slow", {{"Gain", "gain", 0.5}}, standin::kSlowSettlingFxIdent);
        slow = fxTarget(slowFx);
    }

    LiveCandidateValueLists slowGains(std::initializer_list<double> values) {
        LiveCandidateValueLists lists;
        for (const double v : values) {
            lists.push_back({value(slow, v)});
        }
        return lists;
    }
    double slowValue() const {
        return vocal->fx[static_cast<std::size_t>(slowFx)].parameters[0].value;
    }
    // Reads the retained file itself and not the reported outcome, so it shows what the plug-in
    // really did during the render. A handle with no audition throws.
    double peakOf(std::uint64_t handle) {
        const auto source = standin::StandinPcmSource::fromFile(
            reaper().retainedAuditionMedia().auditions.at(handle).path);
        double most = 0.0;
        for (const double s : source->interleaved()) {
            most = std::max(most, std::abs(s));
        }
        return most;
    }
    long settlingWaits() const { return std::count(progress.begin(), progress.end(), kSettleWait); }
    // Looks at the folder and not at the host's list of renders, so a leftover beside a render is
    // found too, whatever its extension.
    bool settlingFilesLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().find("settling_") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    int slowFx = -1;
    TargetIdentity slow;
};

// With No the batch goes on without delay. The check's own four waits are the only ones, and the
// late plug-in is heard unchanged in all three renders.
TEST_F(ReaperRenderProbeSettlingTest, TheQuestionIsAskedOnceAndNoRendersEveryCandidateAtOnce) {
    host.messageBoxAnswers = {reaperapi::kMessageBoxNo};
    const CandidateRenderBatchResult result = batch(slowGains({0.25, 0.75, 1.0}));

    ASSERT_TRUE(result.accepted);
    ASSERT_EQ(host.messageBoxQuestions.size(), 1u);
    EXPECT_EQ(host.messageBoxQuestions[0].title, "Tonvik: Candidate render delay");
    EXPECT_EQ(host.messageBoxQuestions[0].type, 4);
    // The 9 seconds come from this batch: three candidates at 3 seconds each.
    EXPECT_EQ(host.messageBoxQuestions[0].text,
              "We noticed some resource-intensive FX plug-ins may require more time for changes "
              "to take effect. The test render matched a repeatable reference much more closely "
              "after a 3-second wait.\n\nUse a 3-second delay before each candidate in this "
              "batch?\n\nThe baseline stays unchanged. Adds about 9 seconds, plus final FX "
              "restoration.\n\nYes: use the delay. No: continue without it.");
    EXPECT_EQ(rendersLabelled("settling_immediate"), 1);
    EXPECT_EQ(rendersLabelled("settling_delayed"), 1);
    EXPECT_EQ(clock->sleeps, kCheckSleeps) << "No adds no wait";
    EXPECT_EQ(settlingWaits(), 4);
    // Rendered at once, the slow plug-in still sounds like the value it had.
    for (const std::uint64_t handle : {10u, 11u, 12u}) {
        EXPECT_NEAR(peakOf(handle), peakOf(10), 1e-9) << handle;
    }
    // The value from before the batch is back, whatever the candidates wrote.
    EXPECT_EQ(slowValue(), 0.5);
    EXPECT_FALSE(settlingFilesLeft());
}

TEST_F(ReaperRenderProbeSettlingTest, YesMakesEveryCandidateWaitAndAddsOneWaitAtTheEnd) {
    host.messageBoxAnswers = {reaperapi::kMessageBoxYes};
    int sleepsAtLastRender = -1;
    // Replaces the callback of the base scene, so it has to collect the texts itself for
    // settlingWaits to count them.
    adapter->renderProgress = [&](const std::string& text) {
        progress.push_back(text);
        if (text == "Rendering candidate 3/3 ... Please wait.") {
            // Taken when the last candidate's render is announced, by which time its wait is over.
            // This separates the waits before the candidates from the one after them.
            sleepsAtLastRender = clock->sleeps;
        }
    };
    const CandidateRenderBatchResult result = batch(slowGains({0.25, 0.75, 1.0}));

    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(host.messageBoxQuestions.size(), 1u);
    // 1200 sleeps for the check and 900 for three candidates make 2100 at the last render. The
    // wait after the values are restored brings the total to 2400.
    EXPECT_EQ(sleepsAtLastRender, kCheckSleeps + 3 * 300);
    EXPECT_EQ(clock->sleeps, kCheckSleeps + 3 * 300 + 300);
    EXPECT_EQ(settlingWaits(), 4 + 3 + 1);
    // Each candidate is heard with its own value: gain 2 x value on a 0.25 tone.
    ASSERT_EQ(result.outcomes.size(), 3u);
    // Values 0.25, 0.75 and 1.0 give peaks of 0.125, 0.375 and 0.5, hence the ratios of 3 and 4 to
    // the first.
    EXPECT_NEAR(peakOf(10) * 3.0, peakOf(11), 1e-3);
    EXPECT_NEAR(peakOf(10) * 4.0, peakOf(12), 1e-3);
    EXPECT_EQ(slowValue(), 0.5);
    EXPECT_FALSE(settlingFilesLeft());

    // The next batch starts afresh: asked again, and without the delay after No.
    host.messageBoxAnswers = {reaperapi::kMessageBoxNo};
    // The clock keeps counting across batches, so the second one is measured from here.
    const int sleeps = clock->sleeps;
    EXPECT_TRUE(batch(slowGains({0.25})).accepted);
    EXPECT_EQ(host.messageBoxQuestions.size(), 2u);
    EXPECT_EQ(clock->sleeps - sleeps, kCheckSleeps);
}

// When the plug-in follows at once, the check ends after two of its four waits. It writes no
// delayed render, asks nothing and leaves the candidates without a delay.
TEST_F(ReaperRenderProbeSettlingTest, ImmediateFxAskNothingAndSetNoDelay) {
    const CandidateRenderBatchResult result = batch(gains({0.25, 0.75}));
    ASSERT_TRUE(result.accepted);
    EXPECT_TRUE(host.messageBoxQuestions.empty());
    EXPECT_EQ(rendersLabelled("settling_immediate"), 1) << "checked once per batch";
    EXPECT_EQ(rendersLabelled("settling_delayed"), 0);
    EXPECT_EQ(clock->sleeps, 2 * 300);
    EXPECT_FALSE(settlingFilesLeft());
}

TEST_F(ReaperRenderProbeSettlingTest, AnEditWhileTheQuestionIsOpenStopsTheBatchWithoutRetry) {
    host.messageBoxAnswers = {reaperapi::kMessageBoxYes};
    // The volume changes while the box is open, so the project is no longer the one the check
    // rendered. The answer is Yes, but it must not be acted on.
    host.whileMessageBoxOpen = [&] { vocal->info["D_VOL"] = 0.5; };
    const CandidateRenderBatchResult result = batch(slowGains({0.25, 0.75}));

    EXPECT_TRUE(result.outcomes.empty()) << "the batch stops at the first candidate";
    EXPECT_EQ(host.messageBoxQuestions.size(), 1u);
    EXPECT_EQ(rendersLabelled("settling_immediate"), 1) << "no retry";
    // Label "1" would be the first candidate's own render, which is never reached.
    EXPECT_EQ(rendersLabelled("1"), 0);
    EXPECT_EQ(slowValue(), 0.5);
    // The values were put back when the batch stopped, so nothing is left for a later restore.
    EXPECT_TRUE(reaper().pendingCandidateRestores().empty());
    EXPECT_TRUE(normStageEnabled());
    EXPECT_TRUE(auditionTracksEmpty());
    EXPECT_FALSE(settlingFilesLeft());
}

TEST_F(ReaperRenderProbeSettlingTest, NoSettlingFileSurvivesARenderThatFailsPartWay) {
    // Main_OnCommand 1 renders Before; 2 to 5 are the check's renders. A failed check fails
    // the candidate, and the batch renders it again without the check.
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    const std::vector<Case> cases = {
        {"the reference render fails", [&] { host.failCall("Main_OnCommand", 2); }},
        {"a tab switch after the repeat render leaves its file unread",
         [&] { host.switchProjectAfterCall("Main_OnCommand", 3, other); }},
        {"the delayed render is cut short", [&] {
             host.afterCall("Main_OnCommand", 4, [&] {
                 // The render call itself goes through. Only the file it has just written is cut
                 // to 100 bytes, so the fault shows when the check reads it.
                 const std::string& last = host.renderedFiles().back();
                 std::filesystem::resize_file(last, 100);
             });
         }}};
    for (const Case& c : cases) {
        host.selectProject(project);
        // Clears what the case before may have left open, so that each one starts from the
        // original value.
        ASSERT_TRUE(adapter->restorePendingProjectEdits()) << c.name;
        host.messageBoxAnswers = {reaperapi::kMessageBoxYes};
        // The count starts when the hook is set, as each pass sets it again for call 1. Setting
        // the fault only from inside that call keeps it away from the Before render.
        host.afterCall("Main_OnCommand", 1, c.fault); // armed once Before is rendered
        batch(slowGains({0.25}));
        // Yes is queued, so a question asked after an incomplete check would be recorded here.
        EXPECT_TRUE(host.messageBoxQuestions.empty()) << c.name;
        EXPECT_FALSE(settlingFilesLeft()) << c.name;
        // The tab switch leaves the other project selected. The pending values belong to this one
        // and are checked only once it is selected again.
        host.selectProject(project);
        EXPECT_TRUE(adapter->restorePendingProjectEdits()) << c.name;
        EXPECT_EQ(slowValue(), 0.5) << c.name;
    }
}

// Compares files directly, without a batch. Three of the four places hold the same base file and
// the third takes the one under test, so any difference comes from that one.
class SettlingFileComparisonTest : public ReaperRenderProbeScene {
  protected:
    std::string base = writeRender("base", sineSegments({{-12.0, 0.5}}));

    std::optional<std::array<RenderDifference, 3>> compareWith(const std::string& other) {
        return compareSettlingRenderFiles(api(), *adapter, base, base, other, base);
    }
};

TEST_F(SettlingFileComparisonTest, FilesOfAnotherShapeOrUnreadableOnesCompareToNothing) {
    const std::optional<std::array<RenderDifference, 3>> same = compareWith(base);
    ASSERT_TRUE(same);
    for (const RenderDifference& d : *same) {
        EXPECT_EQ(d.errorRatio(), 0.0);
        // Half a second at 48000 is 24000 frames, and both channels are counted.
        EXPECT_EQ(d.sampleCount, 2u * 24000u);
    }
    const std::vector<double> mono = [] {
        // As many frames as the base file and the same rate, so the channel count alone sets it
        // apart.
        std::vector<double> samples(24000, 0.25);
        return samples;
    }();
    const std::string monoPath = (folder / "mono.wav").string();
    ASSERT_TRUE(standin::writeAudioFile(monoPath, mono, 1, 48000.0));
    // Each file differs from the base in one respect. The two lengths are 24001 and 23999 frames,
    // so a single frame is enough to refuse the comparison.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"another rate",
         writeRender("rate", sineSegments({{-12.0, 0.5}}, 1000.0, 44100.0), 44100.0)},
        {"another channel count", monoPath},
        {"a frame longer", writeRender("long", sineSegments({{-12.0, 0.5 + 1.0 / 48000.0}}))},
        {"a frame shorter", writeRender("short", sineSegments({{-12.0, 0.5 - 1.0 / 48000.0}}))},
        {"no file", (folder / "missing.wav").string()},
    };
    for (const auto& [name, path] : cases) {
        EXPECT_FALSE(compareWith(path)) << name;
    }

    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    // Four files are opened, and the switch comes after the third, between two reads of one
    // comparison.
    host.switchProjectAfterCall("PCM_Source_CreateFromFile", 3, other);
    EXPECT_FALSE(compareWith(base)) << "a tab switch between the files";
    // Goes back to the first project, so the last check fails for the missing function and not for
    // the switch.
    host.selectProject(project);
    host.removeFunction("GetMediaSourceNumChannels");
    EXPECT_FALSE(compareWith(base)) << "a missing function";
}

} // namespace
} // namespace tonvik::test
