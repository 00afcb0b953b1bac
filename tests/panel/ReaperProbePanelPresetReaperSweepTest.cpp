// An FX Target Preset load over the REAPER side on the simulated REAPER: once calm, then with
// the ground moving after every N-th of its REAPER calls (a switch to the copy tab, the owning
// tab closed, a raised generation) or with that call failing. Judged by what the tabs hold:
// the owning tab's values, processor states and stored texts as before the load unless it
// answered true, or a held restore with its message; the copy untouched; and once the user is
// back, the panel free for new work, nothing held any more, the owning tab as before (or as
// loaded) and the panel's rows its stored list.

#include "tests/panel/ReaperPanelSweep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedReaperPanel;
using Move = fixture::SweepMove;
using Scene = SimulatedReaperPanel;

constexpr const char* kEqIdent = "/Library/Audio/Plug-Ins/VST/ReaEQ.vst<1919247729";
// Every 13th call: a calm full load makes about 3,700.
constexpr std::size_t kStride = 13;
constexpr int kParts = 3;

std::size_t instanceOf(Scene& s, MediaTrack* track) {
    const std::string guid = s.reaper.fxGuidText(track, 0);
    const std::vector<FxInstanceReference>& instances = s.panel->fxTargetPresetInstances();
    for (std::size_t index = 0; index < instances.size(); ++index) {
        if (instances[index].fxGuid == guid) {
            return index;
        }
    }
    ADD_FAILURE() << "the sheet lists no EQ on that track";
    return instances.size();
}

// What a judge compares of a tab: its controls, its processor states and its stored texts.
struct TabState {
    std::vector<double> values;
    std::vector<std::map<std::string, std::string>> states;
    standin::ExtStateMap texts;

    explicit TabState(const ReaProject* tab) : values(Scene::values(tab)), texts(tab->extState) {
        for (const MediaTrack* track : tab->tracks) {
            for (const standin::Fx& fx : track->fx) {
                states.push_back(fx.states);
            }
        }
    }
    bool operator==(const TabState&) const = default;
};

// Both EQs of both tabs are one plug-in with a processor state of their own; Guitar's
// controls sit away from what the preset sets, so a load moves them. The preset is Vocals'
// Gain and Mode, saved from the sheet, which writes nothing to the project.
void prepareLibrary(Scene& s) {
    for (ReaProject* tab : {s.owning, s.copy}) {
        for (MediaTrack* track : tab->tracks) {
            standin::Fx& eq = track->fx.at(0);
            eq.ident = kEqIdent;
            // The kind a capture asks for first, so that it finds the state at once.
            eq.states["vst_chunk_program"] = track->name == "Vocals" ? "dm9jYWxz" : "Z3VpdGFy";
        }
    }
    s.guitar->fx.at(0).parameters.at(0).value = 0.25;
    s.guitar->fx.at(0).parameters.at(1).value = 0.5;
    ReaperProbePanel& panel = *s.panel;
    ASSERT_TRUE(panel.openFxTargetPresetLibrary()) << panel.fxTargetPresetStatus();
    const TabState unsaved(s.owning);
    ASSERT_TRUE(panel.saveFxTargetPresetAs(instanceOf(s, s.vocals), "Tone"))
        << panel.fxTargetPresetStatus();
    ASSERT_EQ(panel.fxTargetPresetScan().entries.size(), 1u);
    ASSERT_TRUE(TabState(s.owning) == unsaved);
}

struct Load {
    const char* name;
    std::vector<std::size_t> members; // none: a full load
};

const std::vector<Load>& loads() {
    static const std::vector<Load> all = {{"full load", {}}, {"subset load", {1, 0}}};
    return all;
}

bool runLoad(Scene& s, const Load& load) {
    return s.panel->loadFxTargetPreset(0, instanceOf(s, s.guitar), false, load.members);
}

// Which parts of the tab differ, for a failure's message.
std::string differences(const TabState& now, const TabState& before) {
    std::string parts;
    parts += now.values != before.values ? " values" : "";
    parts += now.states != before.states ? " states" : "";
    for (const auto& [key, text] : now.texts) {
        const auto was = before.texts.find(key);
        if (was == before.texts.end() || was->second != text) {
            parts += " " + key.first + "/" + key.second;
        }
    }
    return parts;
}

struct Tally {
    int moves = 0;
    int answeredTrue = 0;
    int heldRestores = 0;
    int keptWithMessage = 0;         // false answered, the load stored whole, the message says so
    int storedButSaysNot = 0;        // false answered, the load stored whole, not a word of it
    int movedWithoutHeldRestore = 0; // not loaded, nothing held, yet the owning tab changed
    int copyWrites = 0;
    int blockedForGood = 0; // once back: blocked, refusing new work, or still holding
    int leftMovedAfterReturn = 0;
    int rowsDisagree = 0;
    int closedTabUses = 0;
};

// The load's restore held as its recovery, which the status names; away from the owning
// tab, it sends the user back there.
bool heldWithMessage(Scene& s) {
    ReaperProbePanel& panel = *s.panel;
    const std::string& status = panel.fxTargetPresetStatus();
    const bool away = !s.owning->closed && s.reaper.activeProject() != s.owning;
    return panel.fxTargetPresetRecoveryActive() && !status.empty() &&
           (!away || status.find("Return to the source project") != std::string::npos);
}

// The owning tab as a calm load leaves it: its stored text differs in its pill ids only.
struct Loaded {
    std::vector<double> values;
    std::vector<std::map<std::string, std::string>> states;

    bool heldBy(const ReaProject* tab) const {
        const TabState now(tab);
        return now.values == values && now.states == states;
    }
};

bool storedTargetsChanged(const ReaProject* tab, const TabState& before) {
    const standin::ExtStateKey key{"Tonvik", "adjust_targets"};
    const auto now = tab->extState.find(key);
    const auto was = before.texts.find(key);
    return (now == tab->extState.end()) != (was == before.texts.end()) ||
           (now != tab->extState.end() && now->second != was->second);
}

void judgeOne(const Load& load, const Loaded& loaded, Move move, int nth, const std::string& call,
              Tally& tally) {
    Scene s;
    ReaperProbePanel& panel = s.open();
    prepareLibrary(s);
    s.reaper.clearCallLog();
    const TabState owningBefore(s.owning);
    const TabState copyBefore(s.copy);
    fixture::armSweepMove(s, move, nth);
    const bool answered = runLoad(s, load);
    s.reaper.clearCallFaults();
    const bool closed = s.owning->closed;
    const auto where = [&] {
        return std::string(fixture::sweepMoveName(move)) + " after call " + std::to_string(nth) +
               " (" + call + ")";
    };
    if (!fixture::sweptLikeCalm(s, nth, call)) {
        ADD_FAILURE() << where() << ": the load strayed from the calm run before the move";
        return;
    }
    ++tally.moves;
    tally.answeredTrue += answered ? 1 : 0;
    const bool held = heldWithMessage(s);
    tally.heldRestores += held ? 1 : 0;
    // A load stored whole in the owning tab, whatever its follow-up answered, and not undone.
    const bool kept = !closed && !answered && !held &&
                      storedTargetsChanged(s.owning, owningBefore) && loaded.heldBy(s.owning);
    if (kept) {
        const bool told = panel.fxTargetPresetStatus().find("saved, but") != std::string::npos;
        ++(told ? tally.keptWithMessage : tally.storedButSaysNot);
    }
    if (!closed && !answered && !held && !kept && TabState(s.owning) != owningBefore) {
        ++tally.movedWithoutHeldRestore;
        ADD_FAILURE() << where() << ": moved, nothing held ("
                      << differences(TabState(s.owning), owningBefore) << ": "
                      << panel.fxTargetPresetStatus() << ")";
    }
    fixture::comeBackAfterSweepMove(s, closed);
    if (TabState(s.copy) != copyBefore) {
        ++tally.copyWrites;
        ADD_FAILURE() << where() << ": the copy was written";
    }
    if (s.reaper.closedProjectUses() != 0 || s.reaper.deletedTrackUses() != 0) {
        ++tally.closedTabUses;
        ADD_FAILURE() << where() << ": the closed tab was handed to REAPER";
    }
    if (panel.projectSwitchBlocked() || !panel.requireNewWork() ||
        panel.fxTargetPresetRecoveryActive()) {
        ++tally.blockedForGood;
        ADD_FAILURE() << where() << ": still blocked or holding (" << panel.fxTargetPresetStatus()
                      << " / " << panel.searchSetupEditStatus() << ")";
        return;
    }
    const bool whole =
        answered || kept ? loaded.heldBy(s.owning) : TabState(s.owning) == owningBefore;
    if (!closed && !whole) {
        ++tally.leftMovedAfterReturn;
        ADD_FAILURE() << where() << ": moved after the return (" << panel.fxTargetPresetStatus()
                      << ")";
    }
    if (!fixture::rowsAreTheStoredList(s)) {
        ++tally.rowsDisagree;
        ADD_FAILURE() << where() << ": rows disagree";
    }
}

// The switch right after the load's first write to a parameter of the destination, which
// has taken the preset's state by then: nothing more reaches REAPER in the copy, the restore
// waits for the owning tab and is done on the return, the parameter's included.
TEST(ReaperProbePanelPresetReaperLoad, ALoadCutByASwitchHoldsItsRestoreUntilTheReturn) {
    Scene s;
    ReaperProbePanel& panel = s.open();
    prepareLibrary(s);
    const TabState owningBefore(s.owning);
    const TabState copyBefore(s.copy);
    s.reaper.switchProjectAfterCall("TrackFX_SetParamNormalized", 1, s.copy);

    EXPECT_FALSE(runLoad(s, loads().front()));
    EXPECT_TRUE(panel.fxTargetPresetRecoveryActive());
    const TabState cut(s.owning);
    EXPECT_NE(cut.states, owningBefore.states);
    EXPECT_NE(cut.values, owningBefore.values);
    EXPECT_TRUE(panel.fxTargetPresetStatus().ends_with(
        "\nReturn to the source project before restoring the FX Target Preset load."))
        << panel.fxTargetPresetStatus();

    fixture::comeBackAfterSweepMove(s, false);
    EXPECT_FALSE(panel.fxTargetPresetRecoveryActive());
    EXPECT_TRUE(TabState(s.owning) == owningBefore);
    EXPECT_TRUE(TabState(s.copy) == copyBefore);
    EXPECT_TRUE(fixture::rowsAreTheStoredList(s));
    EXPECT_TRUE(panel.requireNewWork());
}

// A shard: one load, one kind of move, one part of the calm load's calls.
using Shard = std::tuple<std::size_t, Move, int>;

class ReaperProbePanelPresetReaperSweep : public ::testing::TestWithParam<Shard> {};

TEST_P(ReaperProbePanelPresetReaperSweep, TheOwningTabIsWholeWhateverMovesAfterAnyCall) {
    const auto [index, move, part] = GetParam();
    const Load& load = loads().at(index);
    SCOPED_TRACE(load.name);
    std::vector<std::string> log;
    Loaded loaded;
    {
        Scene calm;
        calm.open();
        prepareLibrary(calm);
        calm.reaper.clearCallLog();
        const TabState before(calm.owning);
        ASSERT_TRUE(runLoad(calm, load)) << calm.panel->fxTargetPresetStatus();
        log = calm.reaper.callLog();
        const TabState after(calm.owning);
        ASSERT_NE(after.values, before.values) << "a calm load moves nothing to judge";
        loaded = {after.values, after.states};
    }
    const std::size_t calls = log.size();
    const std::size_t first = calls * static_cast<std::size_t>(part) / kParts + 1;
    const std::size_t last = calls * static_cast<std::size_t>(part + 1) / kParts;
    Tally tally;
    for (std::size_t nth = first; nth <= last; ++nth) {
        if ((nth - 1) % kStride != 0 || !fixture::sweepMovePlaceable(move, log[nth - 1])) {
            continue;
        }
        judgeOne(load, loaded, move, static_cast<int>(nth), log[nth - 1], tally);
    }
    std::printf("| %s | %s | %zu-%zu of %zu | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d "
                "| %d |\n",
                load.name, fixture::sweepMoveName(move), first, last, calls, tally.moves,
                tally.answeredTrue, tally.heldRestores, tally.keptWithMessage,
                tally.storedButSaysNot, tally.movedWithoutHeldRestore, tally.copyWrites,
                tally.blockedForGood, tally.leftMovedAfterReturn, tally.rowsDisagree,
                tally.closedTabUses);
}

INSTANTIATE_TEST_SUITE_P(EachLoad, ReaperProbePanelPresetReaperSweep,
                         ::testing::Combine(::testing::Range<std::size_t>(0, loads().size()),
                                            ::testing::ValuesIn(fixture::kSweepMoves),
                                            ::testing::Range(0, kParts)),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             std::string name = loads().at(std::get<0>(info.param)).name;
                             name += std::string("_") +
                                     fixture::sweepMoveName(std::get<1>(info.param)) + "_" +
                                     std::to_string(std::get<2>(info.param));
                             std::erase_if(name, [](char c) { return c == ' '; });
                             return name;
                         });

} // namespace
} // namespace tonvik
