// Candidate, winner, Norm Gain gain and stage writes, each with a tab switch right after every
// one of their REAPER calls and with every function they call missing in turn: the neutral
// answer, no further call, and nothing the caller's restore cannot put back.

#include "ReaperAutomationScene.h"

#include "reaper/normgain/ReaperNormGainChunk.h"

#include <functional>
#include <set>

namespace tonvik::test {
namespace {

constexpr AutomationTargetPolicy kListenWindow = AutomationTargetPolicy::writeListenWindow;
constexpr AutomationTargetPolicy kReplace = AutomationTargetPolicy::replaceAutomation;

// Learns a write's REAPER calls from one clean run, then repeats the write with a tab switch
// behind one call at a time, and at last with one of the called functions missing at a time. Each
// pass starts with reset and ends with recover and intact, so no pass builds on what an earlier
// one left.
class ReaperWriteSweepTest : public ReaperAutomationScene {
  protected:
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");

    struct Write {
        const char* name;
        std::function<void()> reset;         // the scene before the write, with a fresh adapter
        std::function<bool()> write;         // true when it succeeded
        std::function<void()> recover;       // what the caller does afterwards, back in the project
        std::function<bool()> intact;        // the project as it was before the write
        std::set<std::string> rollback = {}; // calls that may still follow a switch
    };

    // The project is selected before the adapter is built, so the new adapter starts on the
    // scene's project and carries nothing the previous one remembered.
    void freshAdapter() {
        host.selectProject(project);
        adapter = makeReaperHostAdapter(api());
    }

    void sweep(const Write& w) {
        SCOPED_TRACE(w.name);
        w.reset();
        const std::size_t start = host.callLog().size();
        ASSERT_TRUE(w.write());
        const std::vector<std::string> calls(
            host.callLog().begin() + static_cast<std::ptrdiff_t>(start), host.callLog().end());
        w.recover();
        ASSERT_TRUE(w.intact());
        // The last call is left out: the write makes no call after it through which a switch could
        // show. A write of four calls is tried with nth 1, 2 and 3.
        for (std::size_t nth = 1; nth < calls.size(); ++nth) {
            if (calls[nth - 1] == "EnumProjects") {
                continue; // only seen by the check after the next call
            }
            // The repeated write has to make the same calls as the clean run up to the nth, or the
            // names in the messages would be wrong; reset therefore has to rebuild the same scene
            // every time.
            w.reset();
            const std::size_t position = host.callLog().size();
            host.switchProjectAfterCall("", static_cast<int>(nth), other);
            const bool succeeded = w.write();
            // With position 40 and nth 3 this asks from 43, the log index of the first call made
            // after the switch.
            std::vector<std::string> after = callsAfter(position + nth);
            std::erase_if(after,
                          [&](const std::string& call) { return w.rollback.contains(call); });
            EXPECT_FALSE(succeeded) << "switch after " << calls[nth - 1] << " (" << nth << ")";
            // The message is only built when the expectation fails, so front() is not reached on
            // an empty list.
            EXPECT_TRUE(after.empty())
                << "switch after " << calls[nth - 1] << " (" << nth << "): then " << after.front();
            host.selectProject(project);
            w.recover();
            EXPECT_TRUE(w.intact()) << "switch after " << calls[nth - 1] << " (" << nth << ")";
        }
        for (const std::string& function : std::set<std::string>(calls.begin(), calls.end())) {
            w.reset();
            void* served = host.function(function);
            host.removeFunction(function);
            // The result is ignored, since a write may succeed or refuse without this function.
            // The function is served again before recover, so the restore itself runs with
            // everything present.
            w.write();
            host.restoreFunction(function, served);
            w.recover();
            EXPECT_TRUE(w.intact()) << function << " missing";
        }
    }
};

TEST_F(ReaperWriteSweepTest, EnvelopeWritesLeaveEverythingRestorable) {
    TrackEnvelope* envelope = automatedVolume(vocal);
    const TargetIdentity volume = trackTarget(vocal, TargetKind::trackVolume);
    const ResolvedListenWindow listen = window(2, 6);
    const auto reset = [&] {
        freshAdapter();
        envelope->points = volumePoints();
        vocal->info["D_VOL"] = 1.0;
    };
    // Both the envelope and the fader are compared, so a restore that puts back only one of them
    // fails.
    const auto intact = [&] {
        return envelope->points == volumePoints() && vocal->info["D_VOL"] == 1.0;
    };
    const auto restoreCandidate = [&] {
        adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, listen);
    };
    const auto restoreWinner = [&] { adapter->restoreWinnerValue(volume, 1.0, kReplace, listen); };
    const std::vector<Write> writes = {
        {"setCandidateTargetValue", reset,
         [&] { return adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, listen); },
         restoreCandidate, intact},
        {"restoreCandidateTargetValue",
         [&] {
             // Setting the candidate belongs to reset, so its calls come before the sweep starts
             // counting. Write and recover are then the same restore, which shows that a restore
             // cut short can be repeated.
             reset();
             ASSERT_TRUE(adapter->setCandidateTargetValue(volume, 0.5, kListenWindow, listen));
         },
         [&] { return adapter->restoreCandidateTargetValue(volume, 1.0, kListenWindow, listen); },
         restoreCandidate, intact},
        {"getCandidateTargetValue", reset,
         [&] {
             // A read has an empty recover: nothing is put back afterwards, so the read itself
             // must leave the project as it was.
             return adapter->getCandidateTargetValue(volume, kListenWindow, listen).has_value();
         },
         [] {}, intact},
        {"getTargetValue", reset, [&] { return adapter->getTargetValue(volume).has_value(); },
         [] {}, intact},
        {"captureWinnerValueRollback", reset,
         [&] { return adapter->captureWinnerValueRollback(volume, kReplace, listen); }, [] {},
         intact},
        {"applyWinnerValue",
         [&] {
             // The capture has to be made on the adapter reset has just built, because
             // applyWinnerValue and restoreWinnerValue are not handed the captured state.
             reset();
             ASSERT_TRUE(adapter->captureWinnerValueRollback(volume, kReplace, listen));
         },
         [&] { return adapter->applyWinnerValue(volume, 0.5, kReplace, listen); }, restoreWinner,
         intact},
    };
    for (const Write& write : writes) {
        sweep(write);
    }
}

TEST_F(ReaperWriteSweepTest, NormGainWritesLeaveEverythingRestorable) {
    host.appendFx(project->master, host.newStaticNormGain());
    const NormGainStageIdentity stage = *adapter->discoverNormGainStage().identity;
    standin::Fx* fixed = &project->master->fx[0];
    const auto resetStage = [&] {
        freshAdapter();
        fixed->serializedState = encodeNormGainState(0.0);
        fixed->enabled = true;
    };
    // The stored state is compared as a whole with the encoding of 0 dB, not as a gain within a
    // tolerance.
    const auto stageIntact = [&] {
        return fixed->serializedState == encodeNormGainState(0.0) && fixed->enabled;
    };
    sweep({"setNormGainStageGainDb", resetStage,
           [&] { return adapter->setNormGainStageGainDb(stage, 3.1); },
           [&] { adapter->restoreNormGainStageGainAfterTemporaryPreview(stage, 0.0); },
           stageIntact});
    sweep({"setNormGainStageEnabled", resetStage,
           [&] { return adapter->setNormGainStageEnabled(stage, false); },
           [&] { adapter->restoreNormGainStageEnabledAfterTemporaryBypass(stage, true); },
           stageIntact});

    // This ends the life of the effect that fixed points to, so resetStage and stageIntact must
    // not be used from here on.
    project->master->fx.clear();
    host.installEffect("Tonvik_Norm_Gain_Static.jsfx");
    std::optional<NormGainStageIdentity> added;
    sweep({"appendNormGainStageToMaster",
           [&] {
               freshAdapter();
               project->master->fx.clear();
               added.reset();
           },
           [&] {
               added = adapter->appendNormGainStageToMaster();
               return added.has_value();
           },
           [&] {
               // After a failed append there is no identity to remove by, so intact holds only if
               // the append took its own stage out again. That is why TrackFX_Delete may still
               // follow a switch.
               if (added) {
                   adapter->removeInsertedNormGainStage(*added);
               }
           },
           [&] { return project->master->fx.empty(); },
           {"TrackFX_Delete"}});
}

} // namespace
} // namespace tonvik::test
