// Candidate and winner writes of automated targets: the policies, the Listen window points,
// exact restores, automation items, unsupported kinds, and automated values read at the play
// or edit position.

#include "ReaperAutomationScene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace tonvik::test {
namespace {

using ReaperAutomationTest = ReaperAutomationScene;
using standin::EnvelopePoint;

// Exclude writes the plain control and leaves the envelope alone. Listen window changes points
// only within the window. Replace reduces the whole envelope to two points, but only for a winner;
// a candidate under it is written in the Listen window form.
constexpr AutomationTargetPolicy kExclude = AutomationTargetPolicy::excludeAutomated;
constexpr AutomationTargetPolicy kListenWindow = AutomationTargetPolicy::writeListenWindow;
constexpr AutomationTargetPolicy kReplace = AutomationTargetPolicy::replaceAutomation;

// Compares doubles by their bit patterns because == would call a NaN different from itself and
// -0.0 equal to 0.0. A restore must bring back the very same bits, so both answers would be wrong
// here.
bool sameBits(const std::vector<EnvelopePoint>& a, const std::vector<EnvelopePoint>& b) {
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (bits(a[i].time) != bits(b[i].time) || bits(a[i].value) != bits(b[i].value) ||
            a[i].shape != b[i].shape || bits(a[i].tension) != bits(b[i].tension) ||
            a[i].selected != b[i].selected) {
            return false;
        }
    }
    return true;
}

// Runs every row under every policy, once as a candidate and once as a winner: 12 cases, 24
// writes. For each it checks the returned flag, the plain value and the envelope together, so a
// write that lands in the wrong place shows even if it reports success.
TEST_F(ReaperAutomationTest, EachPolicyWritesThePlainValueTheEnvelopeOrNothing) {
    enum class Row { notAutomated, automated, unsupportedKind, automationItem };
    // The key is the track info entry a plain write would change. The envelope is null where the
    // track has none.
    struct Setup {
        TargetIdentity target;
        MediaTrack* track;
        TrackEnvelope* envelope;
        const char* key;
        double value;
    };
    // Makes a new track for each write. Candidates in this test are not restored, and a target
    // with an unrestored candidate refuses the next one, so a shared track would let one case
    // spoil another.
    const auto build = [&](Row row) {
        MediaTrack* track = host.addTrack(project, "Row");
        switch (row) {
        case Row::notAutomated:
            return Setup{trackTarget(track, TargetKind::trackVolume), track, nullptr, "D_VOL", 0.5};
        case Row::automated:
            return Setup{trackTarget(track, TargetKind::trackVolume), track, automatedVolume(track),
                         "D_VOL", 0.5};
        // Pan has real points here, but envelope writes do not support its kind. It can therefore
        // only be written as a plain value, under Exclude.
        case Row::unsupportedKind: {
            TrackEnvelope* pan = host.addTrackEnvelope(track, "<PANENV2");
            pan->points = {{1.0, 0.2}, {9.0, -0.2}};
            return Setup{trackTarget(track, TargetKind::trackPan), track, pan, "D_PAN", 0.3};
        }
        case Row::automationItem: {
            TrackEnvelope* envelope = automatedVolume(track);
            // A single empty automation item is enough to rule out envelope writes, even though
            // volume is a supported kind and has ordinary points.
            envelope->automationItems.push_back({});
            return Setup{trackTarget(track, TargetKind::trackVolume), track, envelope, "D_VOL",
                         0.5};
        }
        }
        return Setup{};
    };
    // Plain changes only the track's own value, refused changes nothing, and the other two change
    // only the envelope.
    enum class Outcome { plain, listenWindowPoints, twoPoints, refused };
    struct Case {
        Row row;
        AutomationTargetPolicy policy;
        Outcome candidate;
        Outcome winner;
    };
    const Outcome plain = Outcome::plain;
    const Outcome refused = Outcome::refused;
    const std::vector<Case> cases = {
        {Row::notAutomated, kExclude, plain, plain},
        {Row::notAutomated, kListenWindow, plain, plain},
        {Row::notAutomated, kReplace, plain, plain},
        {Row::automated, kExclude, plain, plain},
        {Row::automated, kListenWindow, Outcome::listenWindowPoints, Outcome::listenWindowPoints},
        {Row::automated, kReplace, Outcome::listenWindowPoints, Outcome::twoPoints},
        {Row::unsupportedKind, kExclude, plain, plain},
        {Row::unsupportedKind, kListenWindow, refused, refused},
        {Row::unsupportedKind, kReplace, refused, refused},
        {Row::automationItem, kExclude, plain, plain},
        {Row::automationItem, kListenWindow, refused, refused},
        {Row::automationItem, kReplace, refused, refused},
    };
    for (const Case& c : cases) {
        for (const bool winner : {false, true}) {
            SCOPED_TRACE(testing::Message() << "row " << static_cast<int>(c.row) << ", policy "
                                            << static_cast<int>(c.policy) << ", winner " << winner);
            const Setup setup = build(c.row);
            // Both the plain value and a copy of the points are taken before the write, as either
            // may have to be found unchanged afterwards.
            const double before = setup.track->info[setup.key];
            const std::vector<EnvelopePoint> points =
                setup.envelope == nullptr ? std::vector<EnvelopePoint>{} : setup.envelope->points;
            const bool written =
                winner
                    ? adapter->applyWinnerValue(setup.target, setup.value, c.policy, window(2, 6))
                    : adapter->setCandidateTargetValue(setup.target, setup.value, c.policy,
                                                       window(2, 6));
            const Outcome expected = winner ? c.winner : c.candidate;
            EXPECT_EQ(written, expected != refused);
            // An envelope write must leave the plain value alone just as a refusal does.
            EXPECT_EQ(setup.track->info[setup.key], expected == plain ? setup.value : before);
            if (setup.envelope == nullptr) {
                continue;
            }
            const std::size_t count = setup.envelope->points.size();
            switch (expected) {
            case Outcome::listenWindowPoints:
                // Of the points at 1, 3, 5 and 9 s, those at 3 and 5 fall in the window and go.
                // The other two stay and four new ones are added, which makes six.
                EXPECT_EQ(count, 6u);
                break;
            case Outcome::twoPoints:
                // Only a replacing winner gets here: one point at each end of the window, and the
                // points at 1 and 9 s are gone too.
                EXPECT_EQ(count, 2u);
                break;
            default:
                EXPECT_TRUE(sameBits(setup.envelope->points, points));
                break;
            }
        }
    }
}

// Follows a candidate through write, read, refusal and restore. A write adds four points: one at
// each window edge with the value the envelope had there, so that its course outside stays the
// same, and two just inside that hold the candidate.
TEST_F(ReaperAutomationTest, AListenWindowCandidateReplacesOnlyThePointsInsideAndComesBackExactly) {
    TrackEnvelope* envelope = automatedVolume(vocal);
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    const std::vector<EnvelopePoint> before = envelope->points;

    ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(2, 6)));
    // The envelope holds fader positions, not gains, so the gain 0.5 has to be converted before
    // comparing.
    const double raw = faderPosition(0.5);
    // The inner points sit one nanosecond inside the window. At 2 s the old envelope is halfway
    // between 700 at 1 s and 800 at 3 s, hence 750.
    const double edge = 1e-9;
    // The point at 5 s is square: the envelope holds 600 up to the window's end.
    const std::vector<EnvelopePoint> written = {before[0],         {2.0, 750.0}, {2.0 + edge, raw},
                                                {6.0 - edge, raw}, {6.0, 600.0}, before[3]};
    EXPECT_TRUE(sameBits(envelope->points, written));
    EXPECT_EQ(vocal->info["D_VOL"], 1.0);
    // Reading under the same policy takes the value from the envelope and turns it back into a
    // gain. The track's own volume is still 1.0, so 0.5 can only come from the points.
    const std::optional<double> midpoint =
        adapter->getCandidateTargetValue(volume, kListenWindow, window(2, 6));
    ASSERT_TRUE(midpoint);
    EXPECT_NEAR(*midpoint, 0.5, 1e-12);

    // A second candidate must wait for the first one's restore.
    EXPECT_FALSE(adapter->setCandidateTargetValue(volume, 0.25, kListenWindow, window(2, 6)));
    // The refused candidate must not have touched the first one's points.
    EXPECT_TRUE(sameBits(envelope->points, written));
    // The 1.0 passed along does not end up in the envelope: the restore works from the points
    // saved when the candidate was written.
    ASSERT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, window(2, 6)));
    EXPECT_TRUE(sameBits(envelope->points, before));
    // The next one takes the restored snapshot's place; a Replace candidate still writes the
    // Listen window form.
    ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.25, kReplace, window(2, 6)));
    // Six points, where a winner under the same policy would leave two.
    EXPECT_EQ(envelope->points.size(), 6u);
    ASSERT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kReplace, window(2, 6)));
    EXPECT_TRUE(sameBits(envelope->points, before));

    // Across a window of 2 ns the value holds from a quarter of the way in.
    const double start = 4.0;
    // Two insets of 1 ns would meet in the middle of such a window, so the inset shrinks to a
    // quarter of the width, here about 0.5 ns.
    const double end = start + 2e-9;
    ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(start, end)));
    // Worked out from end - start and not from 2e-9, because adding 2e-9 to 4.0 rounds and the
    // time checks below are exact.
    const double quarter = (end - start) * 0.25;
    // No old point lies in this tiny window, so all four stay and four are added. Those at 1 and 3
    // s and the window's start come first, which puts the two inner points at indices 3 and 4.
    ASSERT_EQ(envelope->points.size(), 8u);
    EXPECT_EQ(envelope->points[3].time, start + quarter);
    EXPECT_EQ(envelope->points[4].time, end - quarter);
    EXPECT_NE(envelope->points[3].time, start + edge);
    // The window given here differs from the one written with, yet the points come back exactly:
    // they come from the snapshot, not from the window.
    ASSERT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, window(2, 6)));
    EXPECT_TRUE(sameBits(envelope->points, before));
}

// The chain moves after a lookup learned the slot within a read batch: the candidate's points
// go into the target's own envelope where its FX went, never into the one now in its slot.
TEST_F(ReaperAutomationTest, ACandidateReachesOnlyTheTargetsOwnEnvelopeAfterTheChainMoved) {
    // Two FX, each with its own envelope, so that a write through a stale slot number has a wrong
    // envelope to land in.
    const int eq = host.addFx(vocal, "ReaEQ", {{"Gain", "gain", 0.5}});
    const int comp = host.addFx(vocal, "ReaComp", {{"Threshold", "thresh", 0.4}});
    TrackEnvelope* gain = host.addFxEnvelope(vocal, eq, 0);
    TrackEnvelope* threshold = host.addFxEnvelope(vocal, comp, 0);
    gain->points = {{0.0, 0.5}, {8.0, 0.5}};
    threshold->points = {{0.0, 0.1}, {4.0, 0.9}, {8.0, 0.3}};
    const std::vector<EnvelopePoint> gainBefore = gain->points;
    const TargetIdentity target = fxTarget(vocal, comp, 0);
    {
        // The batch stays open across the move, so what the first read learned about the chain may
        // still be at hand when the candidate is written.
        const HostAdapter::ReadBatch batch(*adapter);
        ASSERT_TRUE(adapter->getCandidateTargetValue(target, kListenWindow, window(2, 6)));
        // ReaComp goes from slot 1 to slot 0. The target still says slot 1, where ReaEQ now sits,
        // and only its GUID points to the right FX.
        std::swap(vocal->fx[0], vocal->fx[1]);
        host.touch(project);
        ASSERT_TRUE(adapter->setCandidateTargetValue(target, 0.6, kListenWindow, window(2, 6)));
    }
    EXPECT_TRUE(sameBits(gain->points, gainBefore));
    // Read after the batch has ended, so the chain is looked up without its help. FX parameter
    // values are stored as they are, which is why the comparison can be exact.
    EXPECT_EQ(adapter->getCandidateTargetValue(target, kListenWindow, window(2, 6)), 0.6);
}

// A snapshot is tied to one envelope by GUID. If that envelope cannot be found again, the restore
// fails and does not write the saved points into some other one.
TEST_F(ReaperAutomationTest, ARestoreFindsTheEnvelopeByItsGuidOrFails) {
    const int comp = host.addFx(vocal, "ReaComp", {{"Threshold", "thresh", 0.4}});
    TrackEnvelope* threshold = host.addFxEnvelope(vocal, comp, 0);
    threshold->points = {{0.0, 0.1}, {4.0, 0.9}, {8.0, 0.3}};
    const TargetIdentity target = fxTarget(vocal, comp, 0);
    const std::vector<EnvelopePoint> before = threshold->points;

    ASSERT_TRUE(adapter->setCandidateTargetValue(target, 0.6, kListenWindow, window(2, 6)));
    EXPECT_EQ(vocal->fx[0].parameters[0].value, 0.4);
    // Index 0 is the old point at 0 s, index 1 the window's start at its former value 0.5, and
    // index 2 the first point to hold the candidate.
    EXPECT_EQ(threshold->points[2].value, 0.6);
    EXPECT_EQ(adapter->getCandidateTargetValue(target, kListenWindow, window(2, 6)), 0.6);
    // The envelope and its points stay, only the GUID changes. The restore then fails and its
    // snapshot remains, which also blocks the next candidate: writing it would save the first
    // candidate's points as if they were the originals.
    host.renewEnvelopeGuid(threshold);
    EXPECT_FALSE(adapter->restoreCandidateTargetValue(target, 0.4, kListenWindow, window(2, 6)));
    EXPECT_FALSE(adapter->setCandidateTargetValue(target, 0.7, kListenWindow, window(2, 6)));

    // Once the candidates are done with, the snapshot goes, and a later run starts afresh.
    reaper().eraseCandidateAutomationSnapshot(target);
    // The failed restore left the candidate's points in place, so the originals are put back by
    // hand. The next write takes a new snapshot under the current GUID.
    threshold->points = before;
    ASSERT_TRUE(adapter->setCandidateTargetValue(target, 0.7, kListenWindow, window(2, 6)));
    // This time the envelope itself goes away while a candidate is on it, and the restore has to
    // report failure.
    host.deleteEnvelope(threshold);
    EXPECT_FALSE(adapter->restoreCandidateTargetValue(target, 0.4, kListenWindow, window(2, 6)));

    // With no envelope left the target is no longer automated.
    EXPECT_FALSE(adapter->targetHasAutomation(target));
    reaper().eraseCandidateAutomationSnapshot(target);
    // With neither a snapshot nor an envelope, the same call under the same policy writes the
    // plain parameter. Here the value passed in does count.
    EXPECT_TRUE(adapter->restoreCandidateTargetValue(target, 0.25, kListenWindow, window(2, 6)));
    EXPECT_EQ(vocal->fx[0].parameters[0].value, 0.25);

    // REAPER may lack the plain forms of the point functions; without any form of one, or
    // without a way to find an envelope by its GUID, nothing is written into an envelope,
    // since it could never be restored.
    TrackEnvelope* volumeEnvelope = automatedVolume(vocal);
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    for (const char* plain : {"DeleteEnvelopePoint", "InsertEnvelopePoint", "GetEnvelopePoint",
                              "CountEnvelopePoints", "Envelope_SortPoints"}) {
        // The pointer is kept so the function can be put back at the end of the round; each round
        // lacks just one.
        void* served = host.function(plain);
        host.removeFunction(plain);
        // The Ex form of the function is still there, so both the write and the restore must work.
        ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(2, 6)))
            << plain;
        ASSERT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, window(2, 6)))
            << plain;
        host.restoreFunction(plain, served);
    }
    // Each group takes away one ability completely: finding the envelope by chunk name, deleting
    // points in either form, or sorting them in either form.
    for (const std::vector<const char*>& missing :
         std::vector<std::vector<const char*>>{{"GetTrackEnvelopeByChunkName"},
                                               {"DeleteEnvelopePointEx", "DeleteEnvelopePoint"},
                                               {"Envelope_SortPointsEx", "Envelope_SortPoints"}}) {
        std::vector<void*> served;
        for (const char* function : missing) {
            served.push_back(host.function(function));
            host.removeFunction(function);
        }
        EXPECT_FALSE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(2, 6)));
        // A rollback that could not be played back is refused at capture, before a winner is
        // written.
        EXPECT_FALSE(adapter->captureWinnerValueRollback(volume, kListenWindow, window(2, 6)));
        EXPECT_TRUE(sameBits(volumeEnvelope->points, volumePoints()));
        // Both lists were filled in the same order, so the index pairs each name with its own
        // pointer.
        for (std::size_t i = 0; i < missing.size(); ++i) {
            host.restoreFunction(missing[i], served[i]);
        }
    }
    // Nothing was left behind that would hold a later candidate back.
    EXPECT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(2, 6)));
}

// The order is capture, apply, then restore or discard. The capture has to come first, since a
// replacing winner deletes the points the rollback needs.
TEST_F(ReaperAutomationTest, AReplacingWinnerLeavesTwoPointsAndItsRollbackPutsThemAllBack) {
    TrackEnvelope* envelope = automatedVolume(vocal);
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    const std::vector<EnvelopePoint> before = envelope->points;

    ASSERT_TRUE(adapter->captureWinnerValueRollback(volume, kReplace, window(2, 6)));
    ASSERT_TRUE(adapter->applyWinnerValue(volume, 0.5, kReplace, window(2, 6)));
    const double raw = faderPosition(0.5);
    // Both points hold the same value, so the envelope is flat, and the points outside the window
    // are gone as well.
    EXPECT_TRUE(sameBits(envelope->points, {{2.0, raw}, {6.0, raw}}));
    ASSERT_TRUE(adapter->restoreWinnerValue(volume, 1.0, kReplace, window(2, 6)));
    EXPECT_TRUE(sameBits(envelope->points, before));

    // Discarded, the rollback has nothing left to restore the envelope from.
    adapter->discardWinnerValueRollback(volume, kReplace, window(2, 6));
    // Without its rollback the restore returns false; it does not fall back to writing the 1.0 as
    // a plain value.
    EXPECT_FALSE(adapter->restoreWinnerValue(volume, 1.0, kReplace, window(2, 6)));
    // Under Exclude the envelope plays no part: the capture succeeds although the control is
    // automated, and the restore writes the given value to the track.
    EXPECT_TRUE(adapter->captureWinnerValueRollback(volume, kExclude, window(2, 6)));
    EXPECT_TRUE(adapter->restoreWinnerValue(volume, 0.25, kExclude, window(2, 6)));
    EXPECT_EQ(vocal->info["D_VOL"], 0.25);

    // An automation item: nothing to capture, nothing written.
    envelope->automationItems.push_back({});
    EXPECT_FALSE(adapter->captureWinnerValueRollback(volume, kListenWindow, window(2, 6)));
    EXPECT_FALSE(adapter->applyWinnerValue(volume, 0.5, kListenWindow, window(2, 6)));
    EXPECT_TRUE(sameBits(envelope->points, before));
}

// Capability 0 means not automated, 1 automated and writable, 2 automated but of a kind whose
// envelope cannot be written. Only 2 comes with a reason. The same five targets are checked first
// with no automation and then with some.
TEST_F(ReaperAutomationTest, CapabilityAndReasonByKind) {
    MediaTrack* bus = host.addTrack(project, "Bus");
    const int send = host.addSend(vocal, bus);
    const int comp = host.addFx(vocal, "ReaComp", {{"Threshold", "thresh", 0.4}});
    // Wet is not one of the FX's numbered parameters, so the index is -1 and the kind alone tells
    // what is meant.
    TargetIdentity wet = fxTarget(vocal, comp, -1);
    wet.kind = TargetKind::fxWet;
    TargetIdentity sendVolume;
    sendVolume.kind = TargetKind::sendVolume;
    sendVolume.send = SendAddress{{host.trackGuidText(vocal), host.trackGuidText(bus), send}};
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    const TargetIdentity pan = trackTarget(vocal, TargetKind::trackPan);
    const TargetIdentity threshold = fxTarget(vocal, comp, 0);

    struct Case {
        TargetIdentity target;
        std::int32_t capability;
        std::string reason;
    };
    const auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(stableTargetId(c.target));
            EXPECT_EQ(adapter->automationWriteCapability(c.target), c.capability);
            EXPECT_EQ(adapter->automationWriteUnsupportedReason(c.target), c.reason);
        }
    };
    // Envelopes without points or items are no automation.
    host.addTrackEnvelope(vocal, "<VOLENV");
    // At this stage volume and threshold have empty envelopes and the other three targets have
    // none; both situations must give 0.
    TrackEnvelope* thresholdEnvelope = host.addFxEnvelope(vocal, comp, 0);
    check({{volume, 0, ""}, {pan, 0, ""}, {threshold, 0, ""}, {wet, 0, ""}, {sendVolume, 0, ""}});

    // The empty envelope from before stays on the track beside this one. The volume target must
    // still be found automated.
    automatedVolume(vocal);
    thresholdEnvelope->points = {{1.0, 0.5}};
    host.addTrackEnvelope(vocal, "<PANENV")->points = {{1.0, 0.5}};
    // The FX has a single parameter at index 0, and the index after it is the wet control. Its
    // envelope has no points, so the automation item alone makes it count as automated.
    host.addFxEnvelope(vocal, comp, 1)->automationItems.push_back({}); // Wet
    host.addSendEnvelope(vocal, send, "<VOLENV3")->points = {{1.0, 600.0}};
    const std::string unsupported = " automation Write/Replace unsupported; use Exclude";
    // Phase invert stays at 0 although the same track now has several automated controls: the
    // answer is for the target, not for its track.
    check({{volume, 1, ""},
           {threshold, 1, ""},
           {pan, 2, "Track pan" + unsupported},
           {wet, 2, "Wet" + unsupported},
           {sendVolume, 2, "Send volume" + unsupported},
           {trackTarget(vocal, TargetKind::trackPhaseInvert), 0, ""}});

    // When REAPER's counts answer nothing, the envelope's chunk still shows its points.
    MediaTrack* keys = host.addTrack(project, "Keys");
    automatedVolume(keys);
    const TargetIdentity keysVolume = trackTarget(keys, TargetKind::trackVolume);
    // In the first round the counts fail but the chunk can be read, so the points are found. In
    // the second the chunk fails too, and the target then counts as not automated.
    for (const bool chunk : {true, false}) {
        for (const char* count :
             {"CountEnvelopePointsEx", "CountEnvelopePoints", "CountAutomationItems"}) {
            host.failCall(count);
        }
        if (!chunk) {
            host.failCall("GetEnvelopeStateChunk");
        }
        EXPECT_EQ(adapter->targetHasAutomation(keysVolume), chunk);
    }

    // Without a count of automation items every envelope counts as automated, and none is
    // written, since one holding items could not be told apart.
    MediaTrack* plain = host.addTrack(project, "Plain");
    host.addTrackEnvelope(plain, "<VOLENV2");
    const TargetIdentity plainVolume = trackTarget(plain, TargetKind::trackVolume);
    // This removal is not undone, so it has to stay the last part of the test.
    host.removeFunction("CountAutomationItems");
    // The envelope is empty and would give 0 if items could be counted. The capability goes by
    // kind and says 1, yet the write that follows is still refused.
    EXPECT_EQ(adapter->automationWriteCapability(plainVolume), 1);
    EXPECT_FALSE(adapter->setCandidateTargetValue(plainVolume, 0.5, kListenWindow, window(2, 6)));
    EXPECT_TRUE(plain->envelopes[0]->points.empty());
}

// The position decides the value: the play position when REAPER is playing, otherwise the edit
// cursor.
TEST_F(ReaperAutomationTest, AnAutomatedValueIsReadAtThePlayPositionOnlyWhilePlaying) {
    TrackEnvelope* envelope = host.addTrackEnvelope(vocal, "<VOLENV2");
    // Both points are square, so the gain is 0.25 from 0 s up to 8 s and 0.75 after that. The play
    // position 8.5 and the cursor at 2.0 fall on different sides, and the value read tells which
    // was used.
    envelope->points = {{0.0, faderPosition(0.25), 1}, {8.0, faderPosition(0.75), 1}};
    host.playPosition = 8.5;
    host.cursorPosition = 2.0;
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    struct Case {
        int playState;
        double value;
    };
    // The play state is a set of bits: 1 is playing, 2 paused, 4 recording. So 5 is recording
    // while playing and reads at the play position, whereas paused reads at the cursor like
    // stopped.
    for (const Case c : {Case{1, 0.75}, Case{5, 0.75}, Case{0, 0.25}, Case{2, 0.25}}) {
        host.playState = c.playState;
        const std::optional<double> value = adapter->getTargetValue(volume);
        ASSERT_TRUE(value) << c.playState;
        EXPECT_NEAR(*value, c.value, 1e-12) << c.playState;
    }
    // Without the edit cursor there is no position to read at.
    host.removeFunction("GetCursorPosition");
    EXPECT_FALSE(adapter->getTargetValue(volume));
}

// Points REAPER would never write itself still come back bit for bit, and so does a long
// envelope.
TEST_F(ReaperAutomationTest, OddAndManyPointsComeBackBitForBit) {
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    TrackEnvelope* envelope = host.addTrackEnvelope(vocal, "<VOLENV2");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Among these are a negative zero, NaN as a value and as a time, the smallest denormal, a huge
    // value, and two pairs of points that share a time. Some lie inside the window, some outside.
    envelope->points = {
        {-0.0, 500.0}, {0.5, nan, 3, -0.7}, {1.0, tiny, 5, 1.0, true}, {1.0, 700.0, 2, 0.5},
        {3.0, -0.0},   {7.0, 1e300},        {7.0, 400.0, 1},           {nan, 300.0, 0, 0.0, true}};
    std::vector<EnvelopePoint> before = envelope->points;
    ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(2, 6)));
    ASSERT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, window(2, 6)));
    EXPECT_TRUE(sameBits(envelope->points, before));

    // The points are about to be exchanged by hand, so the snapshot of the old ones is dropped
    // first.
    reaper().eraseCandidateAutomationSnapshot(volume);
    envelope->points.clear();
    for (int i = 0; i < 5000; ++i) {
        // Points 2 ms apart from 0 to 9.998 s, with value, shape, tension and selection running in
        // different cycles so that points put back in the wrong place do not match.
        envelope->points.push_back({i * 0.002, 500.0 + i % 7, i % 3, (i % 5) * 0.1, i % 2 == 0});
    }
    before = envelope->points;
    // Both ends count as inside, since the write puts its own points at exactly 2 and 6 s. That
    // takes in i = 1000 to 3000.
    const auto inside = std::count_if(before.begin(), before.end(), [](const EnvelopePoint& point) {
        return 2.0 <= point.time && point.time <= 6.0;
    });
    ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(2, 6)));
    // 2001 points go and 4 come in, which leaves 3003 of the 5000.
    EXPECT_EQ(envelope->points.size(), before.size() - static_cast<std::size_t>(inside) + 4);
    ASSERT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, window(2, 6)));
    EXPECT_TRUE(sameBits(envelope->points, before));
}

// REAPER's sort may keep points at one time in the order they were inserted or not; the
// restore succeeds either way.
TEST_F(ReaperAutomationTest, TwoPointsAtOneTimeRestoreInTheOrderREAPERSortsThem) {
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    TrackEnvelope* envelope = host.addTrackEnvelope(vocal, "<VOLENV2");
    // The two points at 4 s differ in value and shape, so their order can be told. Both lie inside
    // the window and have to be inserted anew by the restore.
    envelope->points = {{1.0, 500.0}, {4.0, 700.0, 1}, {4.0, 300.0}, {8.0, 600.0}};
    const std::vector<EnvelopePoint> before = envelope->points;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        host.readings.sortReversesEqualTimes = reversed;
        // Every round starts from the original order, not from what the round before it left.
        envelope->points = before;
        ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, window(2, 6)));
        EXPECT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, window(2, 6)));
        // If the sort reverses equal times, only the two middle points change places. Everything
        // else about them must still match bit for bit.
        const std::vector<EnvelopePoint> sorted =
            reversed ? std::vector{before[0], before[2], before[1], before[3]} : before;
        EXPECT_TRUE(sameBits(envelope->points, sorted));
    }
}

// A window that is not a forward span of finite times, or a value the envelope cannot hold,
// writes nothing.
TEST_F(ReaperAutomationTest, AWindowOrValueOutsideTheEnvelopeWritesNothing) {
    TrackEnvelope* envelope = automatedVolume(vocal);
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    const std::vector<EnvelopePoint> before = envelope->points;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double start;
        double end;
        double value;
    };
    // In order: the end before the start, no length, a start that is NaN, an endless window, and
    // then a good window with a value of NaN and of infinity.
    for (const Case c : {Case{6, 2, 0.5}, Case{4, 4, 0.5}, Case{nan, 6, 0.5},
                         Case{2, infinity, 0.5}, Case{2, 6, nan}, Case{2, 6, infinity}}) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.value);
        // The winner and the candidate are tried under different policies, so the check has to
        // hold for both forms of envelope write.
        EXPECT_FALSE(adapter->applyWinnerValue(volume, c.value, kReplace, window(c.start, c.end)));
        EXPECT_FALSE(adapter->setCandidateTargetValue(volume, c.value, kListenWindow,
                                                      window(c.start, c.end)));
        EXPECT_TRUE(sameBits(envelope->points, before));
        // A refused candidate must not leave anything behind that makes a later restore fail, so
        // this succeeds with a proper window.
        EXPECT_TRUE(adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, window(2, 6)));
    }
}

} // namespace
} // namespace tonvik::test
