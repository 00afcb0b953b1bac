/*
 * Records a listening run while it happens and then judges the record. RunRecorder builds the
 * scene's project and hooks the host's render callback, so each render written is copied, measured
 * and added to the log, with an index from its path to its place there. recordMatch uses that
 * index to tie votes to renders, so a match has to be recorded after the renders it plays. The
 * checks then read the filled log and return verdicts, while addResultCheck writes its verdict and
 * the median distance into the log itself.
 */
#include "runner/RunRecording.h"

#include "runner/HeardSides.h"

#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tonvik::host {

namespace fs = std::filesystem;

namespace {

// The calls a record names, the extension's reads of the active tab left out.
constexpr std::size_t kLastCalls = 40;

} // namespace

// Prefixes for stateDifference, which must match the keys readProjectState writes;
// applyWinnerCheck uses them so that a moved cursor or a new file does not pass for an applied
// winner.
const std::vector<std::string> kTimelineAndFiles = {"transport/", "project folder/"};
// Together these cover both kinds of entry an FX leaves in the state: its switch and parameters,
// and its serialized state.
const std::vector<std::string> kResultEntries = {"fx ", "norm gain "};

// A folder given by the caller is used as it is and marked as not owned, so the destructor leaves
// it in place; without one, a temporary folder is made.
ProjectFolder::ProjectFolder(const std::string& given) {
    if (!given.empty()) {
        path_ = given;
        owned_ = false;
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "tonvik-listen-run-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real folder name only
    // after this call succeeds.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw RunStopped("no project folder could be made");
    }
    path_ = pattern;
}

ProjectFolder::~ProjectFolder() {
    // Removal errors are dropped, since an exception must not leave a destructor.
    std::error_code ignored;
    if (owned_) {
        fs::remove_all(path_, ignored);
    }
}

// The sizes are compared first because std::equal reads as many elements of b as a holds. A
// difference of exactly the tolerance still counts as the same, and a NaN matches nothing.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](double x, double y) { return std::abs(x - y) <= kRoundingTolerance; });
}

// The order matters: the output folders exist before the project is built with its sources folder,
// and the callback is hooked last, when built_ is ready for recordRender. The callback holds this
// object's address, so the recorder must stay where it is while hooked, and the host and the log
// must outlive it.
RunRecorder::RunRecorder(standin::ReaperStandin& host, const ListenScene& scene,
                         const std::string& output, const std::string& projectFolder, RunLog& log)
    : host_(host), scene_(scene), output_(output), log_(log) {
    fs::create_directories(fs::path(output_) / "sources");
    fs::create_directories(fs::path(output_) / "renders");
    built_ = buildSceneProject(host_, scene_, projectFolder, output_ + "/sources");
    host_.renderWritten = [this](const ReaProject&, const std::string& path) {
        recordRender(path);
    };
}

// Unhooks the callback, which would otherwise call into a destroyed recorder at the host's next
// render.
RunRecorder::~RunRecorder() {
    host_.renderWritten = nullptr;
}

// Reads the values the project holds at this moment, in the order of built_.targets. targetEntries
// uses the same order, so index k means the same target in both.
std::vector<double> RunRecorder::projectValues() const {
    std::vector<double> values;
    for (const TargetPlace& place : built_.targets) {
        values.push_back(targetValue(place));
    }
    return values;
}

// Measures with the scene's own measure, as recordRender does for files, so the project's mix and
// the rendered candidates can be compared.
std::optional<HeardMeasure> RunRecorder::windowMeasure(const std::vector<double>* values) {
    const std::vector<double> mix = mixWindow(host_, scene_, built_, values);
    return sceneMeasure(mix, 2, scene_.sampleRate, 1.0, scene_.listener.measure);
}

ListenerGoal RunRecorder::listenerGoal(const std::vector<double>& values) {
    return {mixWindow(host_, scene_, built_, &values), scene_.sampleRate, scene_.timeSelectionStart,
            scene_.listener.measure};
}

std::optional<Loudness> RunRecorder::windowLoudness() {
    return measureLoudness(mixWindow(host_, scene_, built_, nullptr), 2, scene_.sampleRate);
}

std::vector<std::string> RunRecorder::targetEntries() const {
    std::vector<std::string> keys;
    for (const TargetPlace& place : built_.targets) {
        keys.push_back(parameterEntryKey(*built_.project, *place.track, place.fx, place.parameter));
    }
    return keys;
}

ProjectState RunRecorder::state() const {
    return readProjectState(host_, *built_.project, built_.folder);
}

// Looks up the path the host wrote to, not the copy in the output folder; -1 means no render was
// recorded for it.
std::int32_t RunRecorder::renderOf(const std::string& file) const {
    const auto found = renderIndex_.find(file);
    return found == renderIndex_.end() ? -1 : found->second;
}

std::vector<std::string> RunRecorder::lastCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : host_.callLog()) {
        if (call != "EnumProjects") { // the extension's reads of the active tab
            calls.push_back(call);
        }
    }
    // The cut comes after the filtering, so frequent tab reads cannot push real calls out of the
    // record: of 100 remaining calls, the last 40 start at index 60.
    const std::size_t from = calls.size() > kLastCalls ? calls.size() - kLastCalls : 0;
    return {calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end()};
}

// Runs inside the host's callback, so the values are read from the project as it stands when the
// render has just been written.
void RunRecorder::recordRender(const std::string& path) {
    RenderRecord record;
    record.originalName = fs::path(path).filename().string();
    // The kind is read from the file name, and a name with neither mark counts as a candidate. The
    // checks compare these exact strings, so they must change together.
    record.kind = record.originalName.find("_baseline_") != std::string::npos   ? "Before"
                  : record.originalName.find("_settling_") != std::string::npos ? "settling check"
                                                                                : "candidate";
    // Takes whatever batch and run hold now, so both must be up to date before a render is
    // written.
    record.batch = batch;
    record.run = run;
    record.values = projectValues();
    char prefix[16];
    // The number starts at 1 and follows the log, so copies sort in render order and two renders
    // of the same name do not collide: the first gets "001_".
    std::snprintf(prefix, sizeof prefix, "%03zu_", log_.renders.size() + 1);
    record.file = "renders/" + std::string(prefix) + record.originalName;
    std::error_code error;
    fs::copy_file(path, fs::path(output_) / record.file, error);
    // If the copy fails the loudness stays unset, and expectedHeardLufs falls back to the Level
    // Target for this render.
    if (!error) {
        record.loudnessLufs = fileLoudnessLufs((fs::path(output_) / record.file).string());
    }
    // Measured from the original file, so a failed copy does not cost the measure; a file that
    // cannot be read leaves it unset.
    if (auto source = standin::StandinPcmSource::fromFile(path)) {
        record.measure = sceneMeasure(source->interleaved(), source->channels(), source->rate(),
                                      1.0, scene_.listener.measure);
    }
    // The index is the log's size before the push, which is where the record will land; after the
    // push it would point one too far. A path written again leads to its latest render.
    renderIndex_[path] = static_cast<std::int32_t>(log_.renders.size());
    log_.renders.push_back(std::move(record));
}

// Links both sides of a match to their renders and credits the vote, changing render records
// already in the log.
void recordMatch(RunLog& log, const RunRecorder& recorder, MatchRecord match) {
    for (std::size_t side = 0; side < 2; ++side) {
        const std::string& file = side == 0 ? match.vote.a.file : match.vote.b.file;
        const std::int32_t index = recorder.renderOf(file);
        // A side whose file has no recorded render keeps the index it came with and gets no vote
        // credited.
        if (index < 0) {
            continue;
        }
        match.renders[side] = index;
        RenderRecord& render = log.renders[static_cast<std::size_t>(index)];
        // The panel's number stays as shown: the sides check holds it against the render.
        const std::int32_t shown = match.candidateNumbers[side];
        // Number 0 stands for Before, so a number is stored only if it agrees with the render's
        // kind: 3 shown for a Before render is not stored, 3 shown for a candidate is.
        if ((shown == 0) == (render.kind == "Before")) {
            render.candidateNumber = shown;
        }
        render.votesWon += match.vote.chosen == static_cast<int>(side) ? 1 : 0;
    }
    log.matches.push_back(std::move(match));
}

// Searches from the newest match back and returns the values of the candidate that met Before,
// whether or not it won. The result is empty if no Baseline Match has a recorded candidate render.
std::vector<double> baselineCandidateValues(const RunLog& log) {
    for (auto match = log.matches.rbegin(); match != log.matches.rend(); ++match) {
        for (std::size_t side = 0; side < 2; ++side) {
            if (match->decision == "Baseline Match" && match->candidateNumbers[side] != 0 &&
                match->renders[side] >= 0) {
                return log.renders[static_cast<std::size_t>(match->renders[side])].values;
            }
        }
    }
    return {};
}

// Besides one added undo step and equal values, the project state must differ outside the timeline
// and files, so an apply that changed nothing fails. A wrong undo count is reported ahead of wrong
// values.
CheckResult applyWinnerCheck(std::size_t undoStatesBefore, std::size_t undoStatesAfter,
                             const std::vector<double>& applied, const std::vector<double>& winner,
                             const ProjectState& beforeApply, const ProjectState& afterApply) {
    const bool oneStep = undoStatesAfter == undoStatesBefore + 1;
    const bool same = sameValues(applied, winner);
    return {"Apply Winner holds the winner's values as one undo step",
            oneStep && same && !stateDifference(beforeApply, afterApply, kTimelineAndFiles).empty(),
            oneStep ? (same ? "" : "the values differ from the winner's render")
                    : "undo states: " + std::to_string(undoStatesBefore) + " -> " +
                          std::to_string(undoStatesAfter)};
}

// The phrase that occurs last in the text wins, whichever of the four it is, because earlier votes
// may still be in the text. "outcome selected: Before" gives 0 and "Voted for #12" gives 12.
std::optional<std::int32_t> votedForShown(const std::string& texts) {
    // What the run says after a vote in the tournament, at its end, and in the Baseline Match.
    static constexpr std::array<std::string_view, 4> kSaid = {
        "Voted for ", "Tournament winner: Candidate ", "candidate selected: Candidate ",
        "outcome selected: "};
    std::size_t at = std::string::npos;
    std::string_view rest;
    for (const std::string_view said : kSaid) {
        const std::size_t found = texts.rfind(said);
        // npos is the largest possible position, so the first phrase found needs its own test:
        // nothing compares greater than it.
        if (found != std::string::npos && (at == std::string::npos || found > at)) {
            at = found;
            rest = std::string_view(texts).substr(found + said.size());
        }
    }
    if (rest.starts_with("Before")) {
        return 0;
    }
    std::int32_t number = 0;
    // An empty rest stops at the "#" test, which also makes it valid to start reading one
    // character in. Reading ends at the first character that is not a digit.
    if (!rest.starts_with("#") ||
        std::from_chars(rest.data() + 1, rest.data() + rest.size(), number).ec != std::errc{}) {
        return std::nullopt;
    }
    return number;
}

// Matches without a statement from the panel are passed over, and the detail describes the first
// mismatch only.
CheckResult voteCheck(const RunLog& log) {
    CheckResult check{"Every vote the run records goes to the side the listener chose", true, ""};
    int said = 0;
    for (std::size_t m = 0; m < log.matches.size(); ++m) {
        const MatchRecord& match = log.matches[m];
        if (!match.votedForShown) {
            continue;
        }
        ++said;
        const std::int32_t chosen =
            match.candidateNumbers[static_cast<std::size_t>(match.vote.chosen)];
        if (*match.votedForShown != chosen && check.passed) {
            check.passed = false;
            check.detail = "match " + std::to_string(m + 1) + ": the listener chose #" +
                           std::to_string(chosen) + ", the run recorded #" +
                           std::to_string(*match.votedForShown);
        }
    }
    // Without this, a log in which no vote was announced would pass with nothing compared.
    if (said == 0) {
        check.passed = false;
        check.detail = "the panel never said which side a vote went to";
    }
    return check;
}

namespace {

// The level a side's stretches play at when its render as a whole plays at the Level Target;
// the Level Target itself when the render or the stretches cannot be read.
double expectedHeardLufs(const RunLog& log, const MatchRecord& match, std::size_t side,
                         double levelTargetLufs, const std::string& outputFolder,
                         double windowStart) {
    const HeardSide& heard = side == 0 ? match.vote.a : match.vote.b;
    if (match.renders[side] < 0) {
        return levelTargetLufs;
    }
    const RenderRecord& render = log.renders[static_cast<std::size_t>(match.renders[side])];
    const std::optional<double> stretches =
        fileStretchesLoudnessLufs(outputFolder + "/" + render.file, windowStart, heard.stretches);
    if (!render.loudnessLufs || !stretches) {
        return levelTargetLufs;
    }
    // Carries the stretches' offset from the whole render over to the target: a render at -20 LUFS
    // with stretches at -17, played for a target of -23, is expected at -20.
    return levelTargetLufs + (*stretches - *render.loudnessLufs);
}

} // namespace

// Walks the sides in the order they were heard and stops at the first one that fails, so the
// detail names a single match and side.
CheckResult heardLevelCheck(const RunLog& log, double levelTargetLufs,
                            const std::string& outputFolder, double windowStart) {
    CheckResult check{
        "Every side heard plays on REAPER's outputs within 0.5 LU of the Level Target", true, ""};
    int heard = 0;
    for (std::size_t m = 0; m < log.matches.size() && check.passed; ++m) {
        const MatchRecord& match = log.matches[m];
        for (std::size_t s = 0; s < 2 && check.passed; ++s) {
            const HeardSide& side = s == 0 ? match.vote.a : match.vote.b;
            ++heard;
            const double expected =
                expectedHeardLufs(log, match, s, levelTargetLufs, outputFolder, windowStart);
            // Either level is accepted, the one expected for the stretches or the Level Target
            // itself: with -20 expected and a target of -23, -20.4 and -23.3 pass while -21.5
            // fails. A side without loudness fails.
            if (side.loudness &&
                (std::abs(side.loudness->integratedLufs - expected) <= 0.5 ||
                 std::abs(side.loudness->integratedLufs - levelTargetLufs) <= 0.5)) {
                continue;
            }
            char text[160] = "";
            if (side.loudness) {
                std::snprintf(text, sizeof text,
                              "match %zu, side %s: heard at %.2f LUFS, where its render at the "
                              "Level Target plays at %.2f LUFS",
                              m + 1, s == 0 ? "A" : "B", side.loudness->integratedLufs, expected);
            } else {
                std::snprintf(text, sizeof text, "match %zu, side %s: nothing was heard", m + 1,
                              s == 0 ? "A" : "B");
            }
            check.detail = text;
            check.passed = false;
        }
    }
    if (heard == 0) {
        check.passed = false;
        check.detail = "no match was heard";
    }
    return check;
}

// Picks out the lines that mention a shortfall or exhaustion, puts each in quotes and joins them
// with " / "; the result is empty if there are none.
std::string shortfallLines(const std::string& texts) {
    std::string said;
    std::size_t start = 0;
    while (start < texts.size()) {
        // A last line without a newline gives npos, which the minimum turns into the end of the
        // text; start then moves past the end and the loop stops.
        const std::size_t end = std::min(texts.find('\n', start), texts.size());
        const std::string line = texts.substr(start, end - start);
        if (line.find("Shortfall") != std::string::npos ||
            line.find("Exhaustion") != std::string::npos) {
            said += (said.empty() ? "\"" : " / \"") + line + "\"";
        }
        start = end + 1;
    }
    return said;
}

// A batch with too many candidates needs an explanation just as one with too few does. Explained
// differences still go into the detail, so a passed check can carry text.
CheckResult batchCountCheck(const RunLog& log, const ListenScene& scene, const BatchNotes& notes) {
    CheckResult check{"Every batch holds the candidates the scene asks for, or the panel says why "
                      "not",
                      true, ""};
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> counts;
    for (const RenderRecord& render : log.renders) {
        // Adding 0 still creates the entry, so a batch that rendered only Before or settling
        // checks is judged as having no candidates instead of being missed.
        counts[{render.run, render.batch}] += render.kind == "candidate" ? 1 : 0;
    }
    for (const auto& [batch, count] : counts) {
        const std::int32_t asked =
            batch.second == 1 ? scene.candidates : scene.refinementCandidates;
        if (count == asked) {
            continue;
        }
        const auto said = notes.find(batch);
        // A note that is present but empty explains nothing.
        const bool explained = said != notes.end() && !said->second.empty();
        std::string detail = "run " + std::to_string(batch.first) + ", batch " +
                             std::to_string(batch.second) + ": " + std::to_string(count) +
                             " candidates of the " + std::to_string(asked) + " asked";
        detail +=
            explained ? ", the panel said " + said->second : ", and the panel said nothing of why";
        check.detail += (check.detail.empty() ? "" : "; ") + detail;
        check.passed = check.passed && explained;
    }
    if (counts.empty()) {
        check.passed = false;
        check.detail = "no batch was rendered";
    }
    return check;
}

// Starts as failed and passes only if the last match meets every condition; the first condition
// that is not met gives the detail. The empty log is handled first because back() needs an
// element.
CheckResult baselineBeforeApplyCheck(const RunLog& log, std::int32_t lastBatch) {
    CheckResult check{"The winner applied was chosen over Before in a Baseline Match after the "
                      "run's last batch",
                      false, ""};
    if (log.matches.empty()) {
        check.detail = "no match was heard";
        return check;
    }
    const MatchRecord& last = log.matches.back();
    const auto chosen = static_cast<std::size_t>(last.vote.chosen);
    if (last.decision != "Baseline Match") {
        check.detail = "the last match was a " + last.decision;
    } else if (last.candidateNumbers[chosen] == 0) {
        check.detail = "Before was chosen";
    } else if (last.batch != lastBatch) {
        check.detail = "the Baseline Match came in batch " + std::to_string(last.batch) + " of " +
                       std::to_string(lastBatch);
    } else {
        check.passed = true;
    }
    return check;
}

CheckResult appliedLevelCheck(const std::optional<Loudness>& window, double levelTargetLufs) {
    // A window without a measured loudness is never near; the test on window comes first so that
    // an empty optional is not read.
    const bool near = window && std::abs(window->integratedLufs - levelTargetLufs) <= 0.5;
    char heard[48] = "the window is silent";
    if (window) {
        std::snprintf(heard, sizeof heard, "it plays at %.2f LUFS", window->integratedLufs);
    }
    return {"With the winner applied at the audition level, the Listen window plays within "
            "0.5 LU of the Level Target",
            near, near ? "" : heard};
}

namespace {

// Takes a copy because it sorts. The list must not be empty, which addResultCheck ensures; an even
// count averages the middle two, so 1, 2, 4, 8 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

// Adds exactly one check to the log, for Before kept or for a winner applied. The median is stored
// first because both comparisons read it from the log.
void addResultCheck(RunLog& log) {
    std::vector<double> firstBatch;
    for (const RenderRecord& render : log.renders) {
        // Candidates without a measure are left out of the median, and without a goal measure none
        // are gathered, so the stored median stays untouched.
        if (render.run == 1 && render.batch == 1 && render.measure && log.goalMeasure &&
            render.kind == "candidate") {
            firstBatch.push_back(measureDistance(*render.measure, *log.goalMeasure));
        }
    }
    if (!firstBatch.empty()) {
        log.medianFirstBatchDistance = median(firstBatch);
    }
    if (log.keptBefore && log.goalMeasure && log.beforeMeasure && log.medianFirstBatchDistance) {
        const double before = measureDistance(*log.beforeMeasure, *log.goalMeasure);
        const bool closer = before < *log.medianFirstBatchDistance;
        const std::string refusal = keptBeforeRefusal(log);
        log.checks.push_back(
            {"Before was kept, chosen as heard over the winner's render, and it "
             "is closer to the goal than the median first-batch candidate",
             closer && refusal.empty(),
             !refusal.empty() ? refusal
             : closer         ? ""
                              : "Before is " + distanceText(before, log.goalMeasure->kind) +
                            " from the goal, the median " +
                            distanceText(*log.medianFirstBatchDistance, log.goalMeasure->kind)});
        return;
    }
    // Each of these is dereferenced below, so a missing one is logged as a failed check before any
    // distance is computed.
    if (!log.winnerMeasure || !log.goalMeasure || !log.beforeMeasure ||
        !log.medianFirstBatchDistance) {
        log.checks.push_back({"The winner is closer to the goal than Before and than the median "
                              "first-batch candidate",
                              false, "no winner was applied"});
        return;
    }
    const double winner = measureDistance(*log.winnerMeasure, *log.goalMeasure);
    const double before = measureDistance(*log.beforeMeasure, *log.goalMeasure);
    log.checks.push_back(
        {"The winner is closer to the goal than Before and than the median first-batch candidate",
         winner < before && winner < *log.medianFirstBatchDistance, ""});
}

} // namespace tonvik::host
