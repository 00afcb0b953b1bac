/*
 * Turns a scene and the log of its run into the Markdown text of the report, and decides from the
 * same log whether the run passed. listenRunReport passes one string stream through the section
 * functions in turn; these append headings, prose and tables, while small helpers make the text of
 * numbers, target values and distances. Scene and log are read through const references, so
 * building a report changes neither. A stopped run still gets its report: cells with no data read
 * n/a or stay blank. Targets are matched by position k throughout, so the lists of values, goals,
 * ranges and pills must keep the scene's target order.
 */
#include "runner/RunReport.h"

#include "runner/HeardMeasure.h"
#include "runner/SceneListener.h"
#include "standin/reaper/StandinLowPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tonvik::host {

namespace {

// Rounds to the given count of decimals, keeping the sign: fixed(-0.04, 1) gives "-0.0". snprintf
// cuts a longer text to the buffer and still ends it, so a huge value loses digits rather than
// overrunning.
std::string fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The unit is joined as it stands, so callers pass it with its leading space (" LUFS"); without a
// value the unit is left out too.
std::string maybe(const std::optional<double>& value, int digits, const char* unit) {
    return value ? fixed(*value, digits) + unit : "n/a";
}

std::string targetName(const SceneTarget& target) {
    return target.track + " / " + target.fx + " / " + target.parameter;
}

// The kind of FX the target's parameter belongs to; none when the scene holds no such FX.
std::optional<SceneFxKind> targetFxKind(const ListenScene& scene, std::size_t k) {
    // Walks the tracks in scene order and takes the first FX whose track and FX names both match,
    // so two FX of the same name on one track both resolve to the first.
    for (const SceneTrack& track : scene.tracks) {
        for (const SceneFx& fx : track.fx) {
            // The bound on k is tested first, which keeps the reads of targets[k] after it in
            // range; a k past the end ends in no kind.
            if (k < scene.targets.size() && track.name == scene.targets[k].track &&
                fx.name == scene.targets[k].fx) {
                return fx.kind;
            }
        }
    }
    return std::nullopt;
}

// A normalised value as the panel shows it beside: the plug-in's own text of it, in its unit
// (the gain's dB, the low-pass's cutoff in Hz).
std::string valueText(const ListenScene& scene, std::size_t k, double value) {
    // With no kind found, or one without a case below, the unit stays empty and the bare
    // normalised number is returned.
    const std::optional<SceneFxKind> kind = targetFxKind(scene, k);
    std::string unit;
    if (kind == SceneFxKind::gain) {
        // A normalised 0.5 is unity gain: 20 log10(2 x 0.5) is 0.0 dB, 1.0 gives 6.0 dB and 0.25
        // gives -6.0 dB. Zero has no finite logarithm, so it is written as -inf by hand.
        unit = value > 0.0 ? fixed(20.0 * std::log10(2.0 * value), 1) + " dB" : "-inf dB";
    } else if (kind == SceneFxKind::lowPass) {
        // The cutoff comes from the low-pass's own conversion, so a change to its curve reaches
        // the report without an edit here.
        unit = fixed(standin::lowPassCutoffHz(value), 0) + " Hz";
    }
    // For a gain at 0.5 the result is "0.500 (0.0 dB)".
    return fixed(value, 3) + (unit.empty() ? "" : " (" + unit + ")");
}

// The position in the list picks the target and with it the unit, so the values must come in the
// scene's target order. An empty list gives an empty cell.
std::string valuesText(const ListenScene& scene, const std::vector<double>& values) {
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        text += (text.empty() ? "" : ", ") + valueText(scene, k, values[k]);
    }
    return text;
}

// How far what was heard lies from the goal, in the measure's unit.
std::string heardDistance(const std::optional<HeardMeasure>& measure, const RunLog& log) {
    // Both measures are needed, and the goal's kind then picks the unit of the text.
    if (!measure || !log.goalMeasure) {
        return "n/a";
    }
    return distanceText(measureDistance(*measure, *log.goalMeasure), log.goalMeasure->kind);
}

// How far the values lie from the goal's, in the targets' normalised terms.
std::string valuesDistanceText(const std::vector<double>& values, const ListenScene& scene) {
    // The distance pairs values with goals by position, so lists of different lengths give n/a;
    // that is what a winner row shows when the run stopped before it had values.
    return values.size() == scene.listener.goal.size()
               ? fixed(valuesDistance(values, scene.listener.goal), 3)
               : "n/a";
}

// Any measure other than the band levels gets the centroid sentence, so a further kind of measure
// needs its own case here.
std::string listenerText(const ListenScene& scene) {
    return scene.listener.measure == ListenerMeasure::bandLevels
               ? "compares the level of each octave band, as a share of the whole, with the "
                 "hidden goal's over the same stretches, voting for the side closer in dB (root "
                 "mean square over the bands)"
               : "compares the spectral centroid of what they carry with the hidden goal's over "
                 "the same stretches, voting for the side closer in octaves: every setting of "
                 "that centroid sounds like the goal";
}

void sceneSection(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    out << "## Scene\n\n";
    out << "- File: `" << scene.file << "`\n";
    out << "- Sources: " << scene.tracks.size() << " tracks, " << fixed(scene.seconds, 1)
        << " s at " << fixed(scene.sampleRate, 0) << " Hz (in `sources/`)\n";
    // The presence of loopStart stands for the whole loop: loopEnd is read on the strength of it,
    // so a scene must set both or neither.
    out << "- Listen window: time selection " << fixed(scene.timeSelectionStart, 2) << " to "
        << fixed(scene.timeSelectionEnd, 2) << " s; loop "
        << (scene.loopStart ? fixed(*scene.loopStart, 2) + " to " + fixed(*scene.loopEnd, 2) + " s"
                            : std::string("none"))
        << "; repeat " << (scene.repeat ? "on" : "off") << "\n";
    out << "- Level Target: " << fixed(scene.levelTargetLufs, 1) << " LUFS-I; " << scene.candidates
        << " candidates in the first batch"
        << ", " << scene.iterations << " batches in the applied run\n";
    // One discrete target is enough to bring in the words on pills.
    const bool discrete = std::any_of(scene.targets.begin(), scene.targets.end(),
                                      [](const SceneTarget& t) { return t.discrete(); });
    if (!log.searchedRanges.empty()) {
        out << "- Search setups: set through each row as the project then held them; a range by "
               "dragging the row's handles"
            << (discrete ? "; pills by choosing Discrete in the row's Target Setup pop-up, adding "
                           "a pill where the pointer over the track previewed one, removing the "
                           "others from their action bars and dragging each pill's weight"
                         : "")
            << "\n";
    }
    // The listening time shown is the shortest of three limits. A selection from 2 to 10 s, a
    // render cap of 6 s and a listener who stays 4 s give 4.0 s.
    out << "- Listener: hears only REAPER's hardware outputs, each side for "
        << fixed(std::min({scene.timeSelectionEnd - scene.timeSelectionStart,
                           scene.renderCapSeconds, scene.listener.listenSeconds}),
                 1)
        << " s; " << listenerText(scene) << "\n\n";
    // The table's header and rule end the section without a blank line, because targetRows must
    // add its rows straight below; text put between the two calls would break the table.
    out << "| Target | Searched | Before | Hidden goal |\n|---|---|---|---|\n";
}

std::string searchedText(const ListenScene& scene, const RunLog& log, std::size_t k) {
    const SceneTarget& target = scene.targets[k];
    // A discrete target is described by its pills and their shares, a continuous one by the ends
    // of its range.
    if (target.discrete()) {
        std::string text = "pills";
        for (const SearchedPill& pill : searchedPills(scene, log, k)) {
            // Shares are fractions of one shown as whole per cents and rounded one by one, so
            // three equal pills read 33 % each and need not add up to 100.
            text += " " + valueText(scene, k, pill.value) + " at " + fixed(100.0 * pill.share, 0) +
                    " %";
        }
        return text;
    }
    // The range kept in the log wins over the scene's, since it is the one the run searched; the
    // scene's minimum and maximum stand in when the log has no entry for this target.
    const std::array<double, 2> range = k < log.searchedRanges.size()
                                            ? log.searchedRanges[k]
                                            : std::array<double, 2>{target.minimum, target.maximum};
    return "range " + valueText(scene, k, range[0]) + " to " + valueText(scene, k, range[1]);
}

void targetRows(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    for (std::size_t k = 0; k < scene.targets.size(); ++k) {
        const SceneTarget& target = scene.targets[k];
        // The Before values may be missing after an early stop and are checked, while the goal is
        // read unchecked: the scene must hold a goal value for every target.
        out << "| " << targetName(target) << " | " << searchedText(scene, log, k) << " | "
            << (k < log.beforeValues.size() ? valueText(scene, k, log.beforeValues[k]) : "n/a")
            << " | " << valueText(scene, k, scene.listener.goal[k]) << " |\n";
    }
    out << "\n";
}

// Writes up to two sentences, one on what was heard and one on the targets' own values, and each
// is left out when its data is missing.
void closedSection(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    // The share of the gap covered: a gap of 2.0 with 0.5 left is 75 %, and a candidate that ended
    // further away, at 3.0, shows -50 %. With Before already at the goal there is nothing to
    // divide by, hence n/a.
    const auto closed = [](double gap, double distance) {
        return gap > 0.0 ? fixed(100.0 * (gap - distance) / gap, 0) + " %" : "n/a";
    };
    if (log.beforeMeasure && log.goalMeasure && log.medianFirstBatchDistance) {
        const double gap = measureDistance(*log.beforeMeasure, *log.goalMeasure);
        out << "Of the gap from Before to the goal as heard, the median first-batch candidate "
               "closed "
            << closed(gap, *log.medianFirstBatchDistance);
        // The winner joins the sentence only once it was measured, so a run that stopped after its
        // first batch can still report the median.
        if (log.winnerMeasure) {
            out << " and the winner "
                << closed(gap, measureDistance(*log.winnerMeasure, *log.goalMeasure));
        }
        out << ".";
    }
    const std::vector<double>& goal = scene.listener.goal;
    // This needs no measure of the sound, just three lists of one length, so it can appear without
    // the sentence above.
    if (log.beforeValues.size() == goal.size() && log.winnerValues.size() == goal.size()) {
        out << " In the targets' own values, the winner closed "
            << closed(valuesDistance(log.beforeValues, goal),
                      valuesDistance(log.winnerValues, goal))
            << " of the gap from Before.";
    }
    // Ends the paragraph even when neither sentence was written, so that what follows starts as a
    // block of its own.
    out << "\n\n";
}

// The pill each discrete target's winner holds, against the goal's.
void winnerPills(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    // Bounded by the winner's values as well, so a run without a winner writes nothing here.
    for (std::size_t k = 0; k < scene.targets.size() && k < log.winnerValues.size(); ++k) {
        if (!scene.targets[k].discrete()) {
            continue;
        }
        const double winner = log.winnerValues[k];
        const double goal = scene.listener.goal[k];
        const std::vector<SearchedPill> pills = searchedPills(scene, log, k);
        // Finds the pill nearest to the winner's value; with no pills this is end(), which is
        // ruled out before the pill is read.
        const auto held = std::min_element(
            pills.begin(), pills.end(), [&](const SearchedPill& a, const SearchedPill& b) {
                return std::abs(a.value - winner) < std::abs(b.value - winner);
            });
        out << "The winner's pill of " << targetName(scene.targets[k]) << ": "
            << valueText(scene, k, winner);
        // Values are compared within 1e-6 instead of exactly, to absorb floating-point rounding:
        // 0.5000001 counts as the pill at 0.5, while 0.501 is flagged as on none of them.
        if (held != pills.end() && std::abs(held->value - winner) < 1e-6) {
            out << " (share " << fixed(100.0 * held->share, 0) << " %)";
        } else {
            out << " (**on none of the pills**)";
        }
        // The goal is compared with the same tolerance, and its value is spelled out when the
        // winner sits elsewhere.
        out << (std::abs(winner - goal) < 1e-6 ? ", the goal's own"
                                               : ", the goal's is " + valueText(scene, k, goal))
            << ".\n\n";
    }
}

void resultSection(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    out << "## Result\n\n";
    // A failure does not end the section: the table below is still written with whatever the log
    // gathered before the stop.
    if (!log.failure.empty()) {
        out << "**The run stopped: " << log.failure << "**\n\n";
        if (!log.lastCalls.empty()) {
            out << "The REAPER calls before the stop, last at the end:\n\n";
            for (const std::string& call : log.lastCalls) {
                // Four spaces of indent make the calls a Markdown code block, so characters such
                // as underscores and asterisks in them show as they are.
                out << "    " << call << "\n";
            }
            out << "\n";
        }
    }
    out << "| | Values | Heard distance to goal | Values' distance to goal |\n"
           "|---|---|---|---|\n";
    // The goal's distance to itself is zero by definition and is written without being computed.
    out << "| Hidden goal | " << valuesText(scene, scene.listener.goal) << " | 0 | 0 |\n";
    out << "| Before | " << valuesText(scene, log.beforeValues) << " | "
        << heardDistance(log.beforeMeasure, log) << " | "
        << valuesDistanceText(log.beforeValues, scene) << " |\n";
    // The median is a distance and not one chosen candidate, so the two cells for values stay
    // blank. The goal's measure is needed as well, for the unit.
    out << "| Median first-batch candidate | | "
        << (log.medianFirstBatchDistance && log.goalMeasure
                ? distanceText(*log.medianFirstBatchDistance, log.goalMeasure->kind)
                : std::string("n/a"))
        << " | |\n";
    out << "| Winner (applied) | " << valuesText(scene, log.winnerValues) << " | "
        << heardDistance(log.winnerMeasure, log) << " | "
        << valuesDistanceText(log.winnerValues, scene) << " |\n\n";
    closedSection(out, scene, log);
    winnerPills(out, scene, log);
    // The vote count means something only with a winner in the project, so it is held back until
    // then.
    if (log.winnerApplied) {
        out << "The winner was decided after " << log.votesToWinner
            << " votes (first pass, tournament and Baseline Match).\n\n";
    }
}

// What the render was: Before, a candidate by its number, or a candidate nobody heard.
std::string renderLabel(const RenderRecord& render) {
    // Any kind other than a candidate is its own label, which is how a render of Before gets its
    // name in the table.
    if (render.kind != "candidate") {
        return render.kind;
    }
    if (render.candidateNumber <= 0) {
        return "not heard";
    }
    std::string label = "#";
    label += std::to_string(render.candidateNumber);
    return label;
}

// The render probe's settling checks: the same values rendered again to find a plug-in that
// follows a written value slowly; never candidates, never heard.
void settlingRenders(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    // Rows are gathered on the side first, so that the introduction and table header appear only
    // if at least one row exists.
    std::ostringstream rows;
    for (const RenderRecord& render : log.renders) {
        // batchSection skips renders by this same kind string. If the two strings differed, a
        // render could show up in both tables or in neither.
        if (render.kind == "settling check") {
            rows << "| " << render.run << " | " << render.batch << " | [" << render.originalName
                 << "](" << render.file << ") | " << valuesText(scene, render.values) << " | "
                 << maybe(render.loudnessLufs, 2, " LUFS") << " |\n";
        }
    }
    if (rows.str().empty()) {
        return;
    }
    out << "The render probe's settling checks (the same values rendered again, to find a "
           "plug-in that follows a written value slowly; never heard):\n\n"
           "| Run | Batch | Render | Values | Loudness |\n|---|---|---|---|---|\n"
        << rows.str() << "\n";
}

void batchSection(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    out << "## Batches\n\nEvery render, with the targets' values as it was made and its "
           "integrated loudness measured with libebur128 straight from the file.\n\n";
    // The header names the parameters in the scene's target order, the order in which valuesText
    // fills the cell below.
    out << "| Run | Batch | Render | Candidate | Values (";
    for (std::size_t k = 0; k < scene.targets.size(); ++k) {
        out << (k == 0 ? "" : ", ") << scene.targets[k].parameter;
    }
    out << ") | Loudness | Heard distance | Values' distance | Votes won "
           "|\n|---|---|---|---|---|---|---|---|---|\n";
    for (const RenderRecord& render : log.renders) {
        // These renders repeat values already listed, so they are kept for the table of their own
        // after this one.
        if (render.kind == "settling check") {
            continue;
        }
        out << "| " << render.run << " | " << render.batch << " | [" << render.originalName << "]("
            << render.file << ") | " << renderLabel(render) << " | "
            << valuesText(scene, render.values) << " | " << maybe(render.loudnessLufs, 2, " LUFS")
            << " | " << heardDistance(render.measure, log) << " | "
            << valuesDistanceText(render.values, scene) << " | " << render.votesWon << " |\n";
    }
    out << "\n";
    // Called after the blank line that ends the table above, since a second table written sooner
    // would be read as more of its rows.
    settlingRenders(out, scene, log);
}

// What each batch searched, as the project held it when the batch was prepared.
void searchedSection(std::ostringstream& out, const ListenScene& scene, const RunLog& log) {
    // Without any recorded search the heading is left out along with the table.
    if (log.batchSearches.empty()) {
        return;
    }
    out << "## Searched in each batch\n\nEach target's search setup as the project held it "
           "when the batch was prepared: votes move the ranges and the pills' weights.\n\n"
        << "| Run | Batch |";
    for (const SceneTarget& target : scene.targets) {
        out << " " << targetName(target) << " |";
    }
    out << "\n|---|---|";
    // One rule cell per target follows the two fixed ones for run and batch; Markdown wants as
    // many rule cells as header cells, or it does not show a table.
    for (std::size_t k = 0; k < scene.targets.size(); ++k) {
        out << "---|";
    }
    out << "\n";
    for (const BatchSearch& search : log.batchSearches) {
        out << "| " << search.run << " | " << search.batch << " |";
        for (std::size_t k = 0; k < scene.targets.size(); ++k) {
            // Pills come before a range, and both lists are bounds-checked, so a target the batch
            // recorded nothing for keeps its n/a and the row keeps its width.
            std::string cell = "n/a";
            if (k < search.pills.size() && !search.pills[k].empty()) {
                cell = "pills";
                for (const SearchedPill& pill : search.pills[k]) {
                    cell += " " + valueText(scene, k, pill.value) + " at " +
                            fixed(100.0 * pill.share, 0) + " %";
                }
            } else if (k < search.ranges.size() && search.ranges[k]) {
                cell = "range " + valueText(scene, k, (*search.ranges[k])[0]) + " to " +
                       valueText(scene, k, (*search.ranges[k])[1]);
            }
            out << " " << cell << " |";
        }
        out << "\n";
    }
    out << "\n";
}

// Writes one row per match, with the two sides built by the same lambda so that their cells cannot
// drift apart.
void matchSection(std::ostringstream& out, const RunLog& log) {
    out << "## Matches\n\nWhat the listener heard on REAPER's outputs from each side of the "
           "strip (A left, B right: its level and true peak over the seconds it listened) "
           "and its vote. Candidate numbers are the ones the visual mode shows; 0 is "
           "Before.\n\n";
    out << "| # | Run | Batch | Decision | A | A heard distance | B | B heard distance | Vote |\n"
           "|---|---|---|---|---|---|---|---|---|\n";
    // Counts through the whole log and does not start again with a new run or batch.
    int n = 0;
    for (const MatchRecord& match : log.matches) {
        // Returns the text of two cells with the column bar between them, so a change to its shape
        // has to go with the table header. Side 0 is A and side 1 is B, in the vote as in the
        // candidate numbers.
        const auto side = [&](int s) {
            const HeardSide& heard = s == 0 ? match.vote.a : match.vote.b;
            // The peak is compared before rounding, so one of 0.04 dBTP prints as 0.0 and still
            // carries the mark.
            std::string level =
                heard.loudness
                    ? "heard at " + fixed(heard.loudness->integratedLufs, 1) + " LUFS, peak " +
                          fixed(heard.loudness->truePeakDbtp, 1) + " dBTP" +
                          (heard.loudness->truePeakDbtp > 0.0 ? " **over 0 dBTP**" : "")
                    : std::string("nothing heard");
            return std::string("#") +
                   std::to_string(match.candidateNumbers[static_cast<std::size_t>(s)]) + " (" +
                   level + ") | " +
                   (heard.distance && log.goalMeasure
                        ? distanceText(*heard.distance, log.goalMeasure->kind)
                        : std::string("n/a"));
        };
        // The number is raised before it is written, so the first match is 1. A choice of 0 means
        // A and any other value is shown as B.
        out << "| " << ++n << " | " << match.run << " | " << match.batch << " | " << match.decision
            << " | " << side(0) << " | " << side(1) << " | " << (match.vote.chosen == 0 ? "A" : "B")
            << (match.vote.switched ? " (switched back)" : "") << " |\n";
    }
    out << "\n";
}

void screenshotSection(std::ostringstream& out, const RunLog& log) {
    // A run that took no screenshots gets no heading either.
    if (log.screenshots.empty()) {
        return;
    }
    out << "## The panel\n\nThe panel window as the user saw it at each stage of the run.\n\n";
    for (const PanelScreenshot& shot : log.screenshots) {
        out << "- " << shot.stage << ": [" << shot.file << "](" << shot.file << ")\n";
    }
    out << "\n";
}

// Checks and commands are listed in the order the log holds them, and the Commands heading stays
// even when no event was kept.
void checkSection(std::ostringstream& out, const RunLog& log) {
    out << "## Checks\n\n";
    for (const CheckResult& check : log.checks) {
        out << "- **" << (check.passed ? "pass" : "FAIL") << "**: " << check.name;
        if (!check.detail.empty()) {
            out << " (" << check.detail << ")";
        }
        out << "\n";
    }
    out << "\n## Commands\n\n";
    for (const std::string& event : log.events) {
        out << "- " << event << "\n";
    }
}

} // namespace

std::vector<SearchedPill> searchedPills(const ListenScene& scene, const RunLog& log,
                                        std::size_t k) {
    // An entry in the log is taken as it is, even an empty one, so callers must cope with a
    // discrete target that has no pills.
    if (k < log.searchedPills.size()) {
        return log.searchedPills[k];
    }
    const SceneTarget& target = scene.targets[k];
    // The scene's weights can have any total, and dividing by it turns them into shares: 1 and 3
    // become 0.25 and 0.75. This relies on one weight per value and a total above zero.
    double total = 0.0;
    for (const double weight : target.weights) {
        total += weight;
    }
    std::vector<SearchedPill> pills;
    for (std::size_t i = 0; i < target.values.size(); ++i) {
        pills.push_back({target.values[i], target.weights[i] / total});
    }
    return pills;
}

// A log without any check does not pass, so a run that ended before it tested anything cannot be
// taken for a good one.
bool runPassed(const RunLog& log) {
    bool passed = log.failure.empty() && !log.checks.empty();
    for (const CheckResult& check : log.checks) {
        passed = passed && check.passed;
    }
    return passed;
}

// The order of the calls is the order of the report: scene, result and checks first for a quick
// read, the long tables of batches and matches last.
std::string listenRunReport(const ListenScene& scene, const RunLog& log, double wallSeconds) {
    std::ostringstream out;
    out << "# Listen Run: " << scene.name << "\n\n";
    // The verdict comes from runPassed, so the second wording also covers a stopped run and one
    // without checks.
    out << (runPassed(log) ? "Every check passed." : "**Some checks failed.**") << " The run took "
        << fixed(wallSeconds, 2)
        << " s. The picture of the search is [search.svg](search.svg).\n\n";
    sceneSection(out, scene, log);
    targetRows(out, scene, log);
    resultSection(out, scene, log);
    checkSection(out, log);
    // The list of commands ends on its last line, and this blank line parts it from the heading
    // that follows.
    out << "\n";
    screenshotSection(out, log);
    searchedSection(out, scene, log);
    batchSection(out, scene, log);
    matchSection(out, log);
    return out.str();
}

} // namespace tonvik::host
