// The retained audition media: pair loads, clearing, the candidate media transaction and
// pruning, over real files in the render folder.

#include "ReaperRenderScene.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <fstream>

namespace tonvik::test {
namespace {

// Starts each test with three real files at different levels and a media state that names them,
// written in by hand as a finished batch would leave it. No render runs, so the tests can name
// exact files, gains and handles.
class ReaperRenderMediaTest : public ReaperRenderScene {
  protected:
    std::string before = writeRender("baseline", sineSegments({{-20.0, 1.0}}));
    std::string first = writeRender("1", sineSegments({{-26.0, 1.0}}));
    std::string second = writeRender("2", sineSegments({{-30.0, 1.0}}));

    RetainedAuditionMedia& media() { return reaper().retainedAuditionMedia(); }

    // The same two renders are reached in two ways. candidateRenders and gains are parallel lists
    // read by index from 0, while auditions is keyed by handles 1 and 2. Index 1 and handle 2 both
    // mean the second file, with a gain of +6 dB.
    void SetUp() override {
        media().window = ResolvedListenWindow{.start = 3.0, .end = 4.0};
        media().beforeRender = before;
        media().beforeGain = {-2.0, true};
        media().gainsMeasured = true;
        media().candidateRenders = {first, second};
        media().gains = {{-6.0, true}, {6.0, true}};
        media().auditions = {{1, {first, {-6.0, true}}}, {2, {second, {6.0, true}}}};
    }

    MediaTrack* track(AuditionTrack role) {
        return findAuditionTrack(api(), role, adapter.get()).track;
    }
    // An empty text stands for a missing track as well as for one without items.
    std::string playing(AuditionTrack role) {
        MediaTrack* t = track(role);
        return t == nullptr || t->items.empty() ? "" : t->items[0]->takes[0]->source->GetFileName();
    }
};

TEST_F(ReaperRenderMediaTest, PairsLoadWithTheirGainsAndHandleLoadsPutTheListsBack) {
    ReaperHostAdapter& a = reaper();
    // Index 1 goes to A and index 0 to B, so the files land in the opposite order to the list. A
    // load that ignored its arguments would be caught.
    ASSERT_TRUE(a.loadAuditionCandidatePair(1, 0));
    EXPECT_EQ(playing(AuditionTrack::A), second);
    EXPECT_EQ(playing(AuditionTrack::B), first);
    EXPECT_EQ(track(AuditionTrack::A)->items[0]->info.at("D_POSITION"), 3.0);
    // Side A holds the second render at +6 dB: 10^(6/20) is 10^0.3, about 1.995.
    EXPECT_DOUBLE_EQ(a.loadedAuditionPair().gainA, std::pow(10.0, 0.3));
    EXPECT_EQ(project->undoStates.back().description, "Tonvik probe: load audition match");

    ASSERT_TRUE(a.loadAuditionBaselineCandidateHandle(2));
    EXPECT_EQ(playing(AuditionTrack::A), before);
    EXPECT_EQ(playing(AuditionTrack::B), second);
    EXPECT_EQ(project->undoStates.back().description, "Tonvik probe: load baseline match");
    // Applying one side opens it at its own gain and closes the other at 0.0, so only one is
    // heard.
    ASSERT_TRUE(a.applyLoadedAuditionCandidateGains(ProbeCandidateSide::B));
    EXPECT_DOUBLE_EQ(track(AuditionTrack::B)->info["D_VOL"], std::pow(10.0, 0.3));
    EXPECT_EQ(track(AuditionTrack::A)->info["D_VOL"], 0.0);

    const std::vector<std::string> renders = media().candidateRenders;
    const std::vector<CandidateAppliedGain> gains = media().gains;
    // A load by handle borrows the two lists for its work. They have to be back afterwards both
    // for handle 1, which exists, and for handle 9, which does not and makes the load fail.
    for (const bool good : {true, false}) {
        EXPECT_EQ(a.loadAuditionCandidateHandles(2, good ? 1 : 9), good);
        EXPECT_EQ(media().candidateRenders, renders);
        EXPECT_EQ(media().gains, gains);
    }
    // Two renders are listed, so index 2 is one past the end.
    EXPECT_FALSE(a.loadAuditionCandidatePair(0, 2));
    // A scale just above 1 and one below 0 are both refused.
    EXPECT_FALSE(a.setAuditionCandidateGainScale(ProbeCandidateSide::A, 1.000001));
    EXPECT_FALSE(a.setAuditionCandidateGainScale(ProbeCandidateSide::A, -0.5));
}

TEST_F(ReaperRenderMediaTest, UnusableGainsAreRefusedBeforeAnyTrackIsTouched) {
    // NaN has no level, and the other two leave the range of a double: 10^(-1e6/20) comes out as 0
    // and 10^(1e6/20) as infinity.
    for (const double bad : {std::nan(""), -1e6, 1e6}) {
        media().gains[1] = {bad, true};
        EXPECT_FALSE(reaper().loadAuditionCandidatePair(0, 1)) << bad;
        // The audition tracks do not exist yet, so an empty project shows that the gains were
        // checked before any track was made.
        EXPECT_TRUE(project->tracks.empty()) << bad;
    }
}

TEST_F(ReaperRenderMediaTest, AFailedLoadLeavesEmptyTracksAtUnity) {
    ReaperHostAdapter& a = reaper();
    ASSERT_TRUE(a.loadAuditionCandidatePair(0, 1));
    // Moves both volumes away from unity first, A to 10^-0.3 and B to 0.0. Otherwise the check for
    // 1.0 below could pass without any reset.
    ASSERT_TRUE(a.applyLoadedAuditionCandidateGains(ProbeCandidateSide::A));
    // Lets the first source open and fails the second, so the load breaks off half way.
    host.failCall("PCM_Source_CreateFromFile", 2);
    EXPECT_FALSE(a.loadAuditionCandidatePair(1, 0));
    for (const AuditionTrack role : {AuditionTrack::A, AuditionTrack::B}) {
        EXPECT_TRUE(track(role)->items.empty());
        EXPECT_EQ(track(role)->info["D_VOL"], 1.0);
    }
    EXPECT_FALSE(a.loadedAuditionPair().loaded);
}

// Walks through both endings of the transaction. The files are compared by name with the
// checkpoint: a rollback removes what was added since, and a commit removes what the new state no
// longer names.
TEST_F(ReaperRenderMediaTest, RollbackDeletesOnlyNewFilesAndCommitOnlyObsoleteOnes) {
    ReaperHostAdapter& a = reaper();
    ASSERT_TRUE(a.beginCandidateMediaTransaction());
    // A second begin is refused while one is open, as it would replace the checkpoint that a
    // rollback needs.
    EXPECT_FALSE(a.beginCandidateMediaTransaction());
    EXPECT_EQ(a.candidateMediaCheckpoint()->media.auditions.size(), 2u);
    const std::string fresh = writeRender("3", sineSegments({{-20.0, 1.0}}));
    media().candidateRenders = {fresh};
    media().auditions[3] = {fresh, {0.0, true}};
    // Puts the new file on the audition tracks, so the rollback also has to empty them before the
    // file goes.
    ASSERT_TRUE(a.loadAuditionCandidatePair(0, 0));
    ASSERT_TRUE(a.finishCandidateMediaTransaction(false));
    EXPECT_FALSE(exists(fresh));
    for (const std::string& kept : {before, first, second}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
    EXPECT_EQ(media().candidateRenders, (std::vector<std::string>{first, second}));
    EXPECT_FALSE(a.candidateMediaCheckpoint());
    EXPECT_TRUE(track(AuditionTrack::A)->items.empty());

    ASSERT_TRUE(a.beginCandidateMediaTransaction());
    const std::string next = writeRender("4", sineSegments({{-20.0, 1.0}}));
    media().candidateRenders = {next};
    // Handle 2 is dropped and nothing else names its file, so the commit deletes it. The first
    // file is no longer in candidateRenders either but stays, because handle 1 still refers to it.
    media().auditions = {{1, {first, {-6.0, true}}}, {4, {next, {0.0, true}}}};
    ASSERT_TRUE(a.finishCandidateMediaTransaction(true));
    EXPECT_FALSE(exists(second));
    for (const std::string& kept : {before, first, next}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
    // The commit closed the transaction, so there is nothing left to finish.
    EXPECT_FALSE(a.finishCandidateMediaTransaction(true));
}

TEST_F(ReaperRenderMediaTest, PruningKeepsTheCheckpointsFiles) {
    ReaperHostAdapter& a = reaper();
    const std::string fresh = writeRender("3", sineSegments({{-20.0, 1.0}}));
    ASSERT_TRUE(a.beginCandidateMediaTransaction());
    media().auditions[3] = {fresh, {0.0, true}};
    // Handles 1 and 3 both lose their audition. The file of handle 1 stays because the open
    // checkpoint names it and a rollback would need it; the file of handle 3 was never in the
    // checkpoint and is deleted.
    ASSERT_TRUE(a.retainOnlyCandidateAuditions({2}));
    EXPECT_EQ(media().auditions.size(), 1u);
    EXPECT_TRUE(exists(first));
    EXPECT_FALSE(exists(fresh));
    // Availability follows the auditions and not the disk, since this file still exists.
    EXPECT_FALSE(a.candidateAuditionAvailable(1));
    EXPECT_TRUE(a.candidateAuditionAvailable(2));
    EXPECT_TRUE(a.baselineAuditionAvailable());
}

TEST_F(ReaperRenderMediaTest, ClearingDeletesEveryRenderFileAndEmptiesTheState) {
    ReaperHostAdapter& a = reaper();
    ASSERT_TRUE(a.loadAuditionCandidatePair(0, 1));
    // A peaks file beside a render has to go with it, while the unrelated notes.txt in the same
    // folder must be left alone.
    std::ofstream(first + ".reapeaks") << "peaks";
    const std::string stranger = (folder / "notes.txt").string();
    std::ofstream(stranger) << "mine";
    ASSERT_TRUE(a.clearAuditionRenderMedia());
    for (const std::string& gone : {before, first, second, first + ".reapeaks"}) {
        EXPECT_FALSE(exists(gone)) << gone;
    }
    EXPECT_TRUE(exists(stranger));
    EXPECT_TRUE(track(AuditionTrack::A)->items.empty());
    EXPECT_FALSE(media().beforeRender);
    EXPECT_TRUE(media().auditions.empty());
    EXPECT_EQ(media().gains.size(), 2u); // the gains stay as they were
    EXPECT_FALSE(a.baselineAuditionAvailable());
}

TEST_F(ReaperRenderMediaTest, ASidecarThatIsAFolderFailsTheClearAndKeepsTheMedia) {
    // A folder that is not empty cannot be removed like a file, which makes this one deletion
    // fail. The media state is then kept, so the clear can be tried again.
    std::filesystem::create_directories(first + ".reapeaks/inside");
    EXPECT_FALSE(reaper().clearAuditionRenderMedia());
    EXPECT_EQ(media().auditions.size(), 2u);
    EXPECT_TRUE(media().beforeRender);
}

TEST_F(ReaperRenderMediaTest, WithoutARenderFolderClearingTouchesNoFileOrTrack) {
    ASSERT_TRUE(reaper().loadAuditionCandidatePair(0, 1));
    // With no resource path the render folder cannot be worked out. The clear still succeeds and
    // forgets the state, but leaves the files and the items on the tracks where they are.
    host.removeFunction("GetResourcePath");
    EXPECT_TRUE(reaper().clearAuditionRenderMedia());
    EXPECT_TRUE(exists(first));
    EXPECT_EQ(track(AuditionTrack::A)->items.size(), 1u);
    EXPECT_TRUE(media().auditions.empty());
    EXPECT_FALSE(media().window);
}

} // namespace
} // namespace tonvik::test
