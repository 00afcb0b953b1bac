#pragma once

// What both ways of playing a run share: the project folder of the run, the record of every
// render REAPER writes (copied into the output folder, measured), the project's values and the
// measures of the Listen window as the host holds them, and the result check.

#include "runner/HeardMeasure.h"
#include "runner/ListenRunDriver.h"
#include "runner/SceneAudio.h"
#include "runner/SceneListener.h"
#include "runner/SceneProject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvik::host {

struct RunStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void require(bool holds, const std::string& what) {
    if (!holds) {
        throw RunStopped(what);
    }
}

// A fresh folder of the run's own for the project, removed with it; or the one given, kept.
class ProjectFolder {
  public:
    explicit ProjectFolder(const std::string& given);
    ~ProjectFolder();
    ProjectFolder(const ProjectFolder&) = delete;
    ProjectFolder& operator=(const ProjectFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    bool owned_ = true;
};

// What the undo and redo checks compare: the project's values and states, not its timeline.
extern const std::vector<std::string> kTimelineAndFiles;
// What a run must give back whatever its result: all but the target values and the stage gain.
extern const std::vector<std::string> kResultEntries;

bool sameValues(const std::vector<double>& a, const std::vector<double>& b);

// The scene's project in the host, and every render REAPER writes of it while the recorder
// lives, kept in the log with the batch and run it is told.
// The window of the host's call log a run keeps: the last calls are all its records name (the
// extension's reads of the active tab come between the others, never thousands in a row), and
// a long run over a large project would otherwise hold the name of every call it made.
inline constexpr std::size_t kRunCallLogWindow = 4096;

class RunRecorder {
  public:
    RunRecorder(standin::ReaperStandin& host, const ListenScene& scene, const std::string& output,
                const std::string& projectFolder, RunLog& log);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    const SceneProject& project() const { return built_; }
    std::vector<double> projectValues() const;
    // The scene's measure of the Listen window with the values (none: as the project is).
    std::optional<HeardMeasure> windowMeasure(const std::vector<double>* values);
    // The Listen window with the values as the listener longs to hear it.
    ListenerGoal listenerGoal(const std::vector<double>& values);
    // The loudness of the Listen window as the project plays it now.
    std::optional<Loudness> windowLoudness();
    // The state's entries of the targets' own values.
    std::vector<std::string> targetEntries() const;
    ProjectState state() const;
    // The render record of a file REAPER wrote; -1 when none was recorded.
    std::int32_t renderOf(const std::string& file) const;
    // The REAPER calls before a stop, for the report.
    std::vector<std::string> lastCalls() const;

    std::int32_t run = 1;
    std::int32_t batch = 0;

  private:
    void recordRender(const std::string& path);

    standin::ReaperStandin& host_;
    const ListenScene& scene_;
    std::string output_;
    RunLog& log_;
    SceneProject built_;
    std::map<std::string, std::int32_t> renderIndex_;
};

// Keeps a decided match: each side's render (a render of Before is 0, as the visual mode names
// it) with the number shown and the vote it won.
void recordMatch(RunLog& log, const RunRecorder& recorder, MatchRecord match);

// The values of the Baseline Match's candidate: the side of the last one that is not Before.
std::vector<double> baselineCandidateValues(const RunLog& log);

// The Apply Winner check: one undo step more, the winner's values in the project and the
// project changed by them.
CheckResult applyWinnerCheck(std::size_t undoStatesBefore, std::size_t undoStatesAfter,
                             const std::vector<double>& applied, const std::vector<double>& winner,
                             const ProjectState& beforeApply, const ProjectState& afterApply);

// The run's own word on the last vote among the panel's texts ("Voted for #3", "Tournament
// winner: Candidate #3", "... candidate selected: Candidate #3", "... outcome selected:
// Before"): the candidate number, 0 Before; none when the texts do not say.
std::optional<std::int32_t> votedForShown(const std::string& texts);

// Every vote the run said it recorded went to the candidate the listener chose, and it said so
// at least once.
CheckResult voteCheck(const RunLog& log);

// Every side the listener heard played on REAPER's outputs within 0.5 LU of the Level Target,
// or of the level its render's own stretches (the ones heard, the render starting at
// `windowStart` on the timeline) play at once the render as a whole is at the Level Target: a
// second of a drum-led mix can lie a few LU from the whole. The renders are read from the output
// folder.
CheckResult heardLevelCheck(const RunLog& log, double levelTargetLufs,
                            const std::string& outputFolder, double windowStart);

// What the panel said of a batch once it was prepared, by run and batch: its lines naming a
// shortfall of candidates.
using BatchNotes = std::map<std::pair<std::int32_t, std::int32_t>, std::string>;
// The lines of the panel's texts that say why a batch holds fewer candidates than asked.
std::string shortfallLines(const std::string& texts);

// Every batch holds the candidates the scene asks for (the first of each run `candidates`, each
// refinement `refinementCandidates`), or the panel said why not; what it said is the detail.
CheckResult batchCountCheck(const RunLog& log, const ListenScene& scene, const BatchNotes& notes);

// The last match before Apply Winner is a Baseline Match of the run's last batch, with the
// candidate chosen over Before.
CheckResult baselineBeforeApplyCheck(const RunLog& log, std::int32_t lastBatch);

// With the winner applied at the audition level, the Listen window plays at the Level Target.
CheckResult appliedLevelCheck(const std::optional<Loudness>& window, double levelTargetLufs);

// The result check over the log: the winner against Before and the median first-batch candidate.
void addResultCheck(RunLog& log);

} // namespace tonvik::host
