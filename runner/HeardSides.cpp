/*
 * Names the render each side of each match was heard as, then judges the run's log by those names.
 * identifyHeardSides has to run first: it fills `heardAs` and `fromPlayed` in the log's heard
 * sides, and the checks after it only read them. The winner, too, is worked out from what was
 * heard, not from what the panel showed. A check ends at its first mismatch and puts the place and
 * the renders concerned into its detail.
 */
#include "runner/HeardSides.h"

#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

namespace tonvik::host {

namespace {

// The scene's measure of a render over the stretches heard: the file starts at `fileStart` on
// the timeline and repeats past its end, as the audition's loop repeats it.
std::optional<HeardMeasure> stretchesMeasure(const standin::StandinPcmSource& file,
                                             double fileStart,
                                             const std::vector<HeardStretch>& stretches,
                                             ListenerMeasure kind) {
    // Gain 1.0 takes the file as it was written. The level needs no matching here, since a
    // centroid and band levels relative to the whole do not move with loudness.
    return sceneMeasure(
        heardStretches(file.interleaved(), file.channels(), file.rate(), fileStart, stretches),
        file.channels(), file.rate(), 1.0, kind);
}

// Side 0 is A and any other index is B. The same index serves `renders` and `candidateNumbers`, so
// the three have to keep one order.
const HeardSide& sideOf(const MatchRecord& match, std::size_t side) {
    return side == 0 ? match.vote.a : match.vote.b;
}

HeardSide& sideOf(MatchRecord& match, std::size_t side) {
    return side == 0 ? match.vote.a : match.vote.b;
}

// A negative index stands for no render. Any other is used on log.renders unchecked, so it must
// come from this same log.
std::string renderName(const RunLog& log, std::int32_t render) {
    if (render < 0) {
        return "no render of the run";
    }
    const RenderRecord& record = log.renders[static_cast<std::size_t>(render)];
    // Keeps what follows the first slash: "a/b.wav" of kind Before gives "b.wav (Before)". Without
    // a slash, npos + 1 wraps to 0 and the whole name stays.
    return record.file.substr(record.file.find('/') + 1) + " (" + record.kind + ")";
}

// Counts matches from 1 for the reader: m = 0 with side 1 gives "match 1, side B".
std::string where(std::size_t m, std::size_t side) {
    return "match " + std::to_string(m + 1) + ", side " + (side == 0 ? "A" : "B");
}

// The run has to agree as well as the kind, because one log holds the renders of more than one
// run.
bool isBeforeOf(const RunLog& log, std::int32_t render, std::int32_t run) {
    if (render < 0) {
        return false;
    }
    const RenderRecord& record = log.renders[static_cast<std::size_t>(render)];
    return record.kind == "Before" && record.run == run;
}

} // namespace

// A quarter of the noticeable difference: 0.075 dB for band levels, 0.005 octaves for the
// centroid.
double sameRenderDistance(ListenerMeasure kind) {
    return 0.25 * justNoticeableDistance(kind);
}

// Works in two passes: the first names the nearest render for each side, the second gives the name
// back to the render played when that one is close enough. A side without a measure is left as it
// was.
void identifyHeardSides(RunLog& log, const std::string& outputFolder, double windowStart) {
    // Each render is read once; the nearest render of its run is kept for every side heard.
    std::map<std::pair<std::size_t, std::size_t>, double> nearest;
    for (std::size_t r = 0; r < log.renders.size(); ++r) {
        const RenderRecord& render = log.renders[r];
        const std::unique_ptr<standin::StandinPcmSource> file =
            standin::StandinPcmSource::fromFile(outputFolder + "/" + render.file);
        // A file that could not be opened is null and ends the loop at once, so its render names
        // no side.
        for (std::size_t m = 0; m < log.matches.size() && file; ++m) {
            MatchRecord& match = log.matches[m];
            // Only renders of the match's own run compete for its sides.
            for (std::size_t s = 0; s < 2 && match.run == render.run; ++s) {
                HeardSide& heard = sideOf(match, s);
                if (!heard.measure) {
                    continue;
                }
                // The file is measured over the same stretches and in the same kind as the side
                // was, so the distance comes from the sound and not from the place in the loop.
                const std::optional<HeardMeasure> measure =
                    stretchesMeasure(*file, windowStart, heard.stretches, heard.measure->kind);
                if (!measure) {
                    continue;
                }
                const double distance = measureDistance(*heard.measure, *measure);
                // `fromPlayed` is set only here, so it stays unset when the played render's file
                // is missing or silent; heardSidesCheck then fails that side.
                if (match.renders[s] == static_cast<std::int32_t>(r)) {
                    heard.fromPlayed = distance;
                }
                // Starting at infinity lets the first render with a finite distance take the name.
                // The strict comparison below keeps the earlier render on a tie.
                const auto [at, fresh] =
                    nearest.try_emplace({m, s}, std::numeric_limits<double>::infinity());
                if (distance < at->second) {
                    at->second = distance;
                    heard.heardAs = static_cast<std::int32_t>(r);
                }
            }
        }
    }
    // A render that sounds the same as the nearest is as good a name for what was heard.
    for (MatchRecord& match : log.matches) {
        for (std::size_t s = 0; s < 2; ++s) {
            HeardSide& heard = sideOf(match, s);
            // With band levels, a played render 0.05 dB away and another 0.04 dB away first give
            // the other's name; 0.05 is within 0.075, so the played render gets it back.
            if (heard.fromPlayed && heard.measure &&
                *heard.fromPlayed <= sameRenderDistance(heard.measure->kind)) {
                heard.heardAs = match.renders[s];
            }
        }
    }
}

CheckResult heardSidesCheck(const RunLog& log) {
    CheckResult check{"Each side heard is the render its audition track plays, and the panel's "
                      "number names that render",
                      true, ""};
    // Keeps the first failure's detail; a later call changes nothing.
    const auto fail = [&](const std::string& detail) {
        if (check.passed) {
            check.passed = false;
            check.detail = detail;
        }
    };
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> numbered; // (run, #) -> render
    double farthest = 0.0; // of a side from the render it played, for the margin shown
    for (std::size_t m = 0; m < log.matches.size() && check.passed; ++m) {
        const MatchRecord& match = log.matches[m];
        for (std::size_t s = 0; s < 2 && check.passed; ++s) {
            const HeardSide& heard = sideOf(match, s);
            const std::int32_t played = match.renders[s];
            const std::int32_t shown = match.candidateNumbers[s];
            if (played < 0) {
                fail(where(m, s) + ": its audition track plays no render the run wrote (" +
                     (heard.file.empty() ? std::string("none") : heard.file) + ")");
            } else if (!heard.fromPlayed || !heard.measure ||
                       *heard.fromPlayed > sameRenderDistance(heard.measure->kind)) {
                // Stays empty when the side has no distance or no measure, and the message then
                // ends with the render's name.
                char distance[64] = "";
                if (heard.fromPlayed && heard.measure) {
                    std::snprintf(distance, sizeof distance, ", %s from it",
                                  distanceText(*heard.fromPlayed, heard.measure->kind).c_str());
                }
                fail(where(m, s) + ": its audition track plays " + renderName(log, played) +
                     " but what was heard is " + renderName(log, heard.heardAs) + distance);
            } else if ((shown == 0) != isBeforeOf(log, played, match.run)) {
                // Reached both when #0 stands for a candidate and when Before carries another
                // number.
                fail(where(m, s) + ": the panel shows #" + std::to_string(shown) + " for " +
                     renderName(log, played));
            } else if (shown != 0) {
                // The first sight of a number in a run binds it to its render, and later sights
                // must agree. With the run in the key, #3 may name different renders in two runs.
                const auto [at, fresh] = numbered.try_emplace({match.run, shown}, played);
                if (at->second != played) {
                    fail(where(m, s) + ": the panel shows #" + std::to_string(shown) + " for " +
                         renderName(log, played) + ", and for " + renderName(log, at->second) +
                         " before");
                }
            }
            farthest = std::max(farthest, heard.fromPlayed.value_or(0.0));
        }
    }
    // Without this an empty log would pass, as the loop finds nothing to object to.
    if (log.matches.empty()) {
        fail("no match was heard");
    }
    if (check.passed) {
        // A passed check means there is a first match and that its side A has a measure, since a
        // side without one fails above.
        const ListenerMeasure kind = log.matches.front().vote.a.measure->kind;
        check.detail = "each at most " + distanceText(farthest, kind) +
                       " from the render played, the bound " +
                       distanceText(sameRenderDistance(kind), kind);
    }
    return check;
}

// Relies on the log keeping the matches in the order they were played: each blind match overwrites
// the one before it, and the run's first Baseline Match ends the search.
std::optional<std::int32_t> heardWinner(const RunLog& log, std::int32_t run) {
    std::optional<std::int32_t> winner;
    for (const MatchRecord& match : log.matches) {
        if (match.run != run) {
            continue;
        }
        if (match.decision == "Baseline Match") {
            break;
        }
        winner = sideOf(match, static_cast<std::size_t>(match.vote.chosen)).heardAs;
    }
    return winner;
}

CheckResult baselineSidesCheck(const RunLog& log) {
    CheckResult check{"Every Baseline Match plays Before's own render against the winner's", true,
                      ""};
    int baselines = 0;
    for (std::size_t m = 0; m < log.matches.size() && check.passed; ++m) {
        const MatchRecord& match = log.matches[m];
        if (match.decision != "Baseline Match") {
            continue;
        }
        ++baselines;
        // The panel's number 0 marks Before. When side A does not carry it, side B is taken for
        // Before and judged by what it was heard as.
        const std::size_t before = match.candidateNumbers[0] == 0 ? 0 : 1;
        const std::int32_t beforeHeard = sideOf(match, before).heardAs;
        const std::int32_t otherHeard = sideOf(match, 1 - before).heardAs;
        // With no winner known, only the Before side is judged.
        const std::optional<std::int32_t> winner = heardWinner(log, match.run);
        if (!isBeforeOf(log, beforeHeard, match.run)) {
            check.passed = false;
            check.detail = where(m, before) + ", shown as Before, was heard as " +
                           renderName(log, beforeHeard);
        } else if (winner && otherHeard != *winner) {
            check.passed = false;
            check.detail = where(m, 1 - before) + " was heard as " + renderName(log, otherHeard) +
                           ", the winner is " + renderName(log, *winner);
        }
    }
    // A log without a Baseline Match fails, since nothing was there to prove the rule.
    if (baselines == 0 && check.passed) {
        check.passed = false;
        check.detail = "no Baseline Match was heard";
    }
    return check;
}

// Takes the last match of run 1 and returns at the first condition of a Keep Before that does not
// hold.
std::string keptBeforeRefusal(const RunLog& log) {
    const MatchRecord* last = nullptr;
    for (const MatchRecord& match : log.matches) {
        // Matches of later runs leave the pointer where it was.
        last = match.run == 1 ? &match : last;
    }
    if (last == nullptr || last->decision != "Baseline Match") {
        return "the applied run's last match was no Baseline Match";
    }
    const auto chosen = static_cast<std::size_t>(last->vote.chosen);
    const std::int32_t chosenHeard = sideOf(*last, chosen).heardAs;
    const std::int32_t otherHeard = sideOf(*last, 1 - chosen).heardAs;
    const std::optional<std::int32_t> winner = heardWinner(log, 1);
    if (!isBeforeOf(log, chosenHeard, 1)) {
        return "the listener chose " + renderName(log, chosenHeard) + ", not Before";
    }
    // Unlike in baselineSidesCheck, an unknown winner is itself a refusal here.
    if (!winner || otherHeard != *winner) {
        return "Before was chosen over " + renderName(log, otherHeard) + ", the winner is " +
               (winner ? renderName(log, *winner) : std::string("unknown"));
    }
    return {};
}

} // namespace tonvik::host
