#pragma once

// A Listen Run played over the simulated REAPER through the run engine's public commands only,
// for the crash harness, which kills it at random moments: the targets captured as touches, the
// preparation command from the Listen window and the Level Target, the match fades ticked at 30 Hz
// while the play position moves, the listener's votes, refinement batches, the Baseline Match,
// Apply Winner (with its undo and redo) and a second run ended with Keep Before. What it saw is
// kept for the report. The records of a run, which the main job's run through the panel keeps too,
// are here.

#include "runner/ListenScene.h"
#include "runner/RunChecks.h"
#include "runner/SceneListener.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::host {

struct RenderRecord {
    std::string file;           // the copy under renders/, relative to the output folder
    std::string originalName;   // the render's own file name
    std::int32_t batch = 0;     // 1 the first preparation
    std::int32_t run = 1;       // 1 the applied run, 2 the run ended with Keep Before
    std::vector<double> values; // the targets' values as the render was made
    std::optional<double> loudnessLufs;
    std::optional<HeardMeasure> measure;
    std::int32_t votesWon = 0;
    std::int32_t candidateNumber = -1; // as the visual mode names it; 0 Before, -1 not seen
    // What the render probe made it for: "Before", "candidate", or "settling check" (a plug-in
    // that follows a written value slowly is found by rendering the same values again).
    std::string kind;
};

struct MatchRecord {
    std::int32_t run = 1;
    std::int32_t batch = 0;
    std::string decision; // what the decision strip is at
    std::array<std::int32_t, 2> candidateNumbers{};
    std::string valuesA;
    std::string valuesB;
    ListenerVote vote;
    std::array<std::int32_t, 2> renders{-1, -1}; // indexes into the render records
    // The candidate the run says the vote went to (0 Before), as it shows it; none when unsaid.
    std::optional<std::int32_t> votedForShown;
};

// The panel as the user saw it at a stage of the run.
struct PanelScreenshot {
    std::string stage;
    std::string file; // relative to the output folder
};

// One pill of a discrete target as the project held it for the run.
struct SearchedPill {
    double value = 0.0; // normalised
    double share = 0.0; // of the target's whole weight
};

// What the project held for each target as a batch was prepared: votes move the ranges and
// weights between batches.
struct BatchSearch {
    std::int32_t run = 1;
    std::int32_t batch = 0;
    // Normalised; a discrete target's from its lowest pill to its highest; none unread.
    std::vector<std::optional<std::array<double, 2>>> ranges;
    std::vector<std::vector<SearchedPill>> pills; // of weight above 0; none for a range
};

struct RunLog {
    std::vector<RenderRecord> renders;
    std::vector<MatchRecord> matches;
    std::vector<std::string> events; // commands and their messages, in order
    std::vector<double> beforeValues;
    std::vector<double> winnerValues;
    std::optional<HeardMeasure> goalMeasure;
    std::optional<HeardMeasure> beforeMeasure;
    std::optional<HeardMeasure> winnerMeasure;
    std::optional<double> medianFirstBatchDistance;
    std::int32_t votesToWinner = 0;
    bool winnerApplied = false;
    bool keptBefore = false; // the applied run ended with Keep Before
    std::vector<CheckResult> checks;
    std::string failure;                // why the run stopped early; empty when it ran through
    std::vector<std::string> lastCalls; // the REAPER calls before the stop
    std::vector<PanelScreenshot> screenshots;
    // The search range of each target as the project held it for the run (normalised; a
    // discrete target's from its lowest pill to its highest); empty when the run set the
    // scene's own.
    std::vector<std::array<double, 2>> searchedRanges;
    // The pills of weight above 0 of each target as the project held them, in the scene's order
    // of values (none for a continuous target); empty when the run set the scene's own.
    std::vector<std::vector<SearchedPill>> searchedPills;
    std::vector<BatchSearch> batchSearches; // one for each batch prepared through the panel
};

// What a crash harness follows of a run. The phases are "preparation", "audition", "fades",
// "Live Preview", "Baseline Match" and "Apply Winner".
struct RunObserver {
    std::string projectFolder; // empty: a folder of the run's own, removed with it
    // The user also hears one tournament candidate in Live Preview and goes back.
    bool livePreview = false;
    // Each time the extension has handed control back to REAPER (where an autosave may run):
    // after every command and every panel tick, with the phase the run is in.
    std::function<void(standin::ReaperStandin&, ReaProject*, const std::string& phase)> idle;
    // Each time the run enters another phase.
    std::function<void(const std::string& phase)> phase;
    // Each time the project is as the user knows it: before the run, with the winner applied,
    // after its undo and its redo.
    std::function<void(standin::ReaperStandin&, ReaProject*)> settled;
};

// Runs the scene, copying the sources and every render into the output folder.
RunLog runListenScene(const ListenScene& scene, const std::string& outputFolder,
                      const RunObserver& observer = {});

} // namespace tonvik::host
