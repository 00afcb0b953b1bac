#pragma once

// Which render each side of a match was heard as: what the listener heard on REAPER's outputs
// against every render of the run, each measured the same way from its file over the very
// stretches of the timeline that were heard. The checks that follow hold the run to its word:
// every side plays the render its audition track names and the panel's number stands for, a
// Baseline Match plays Before's own render against the run's winner, and a Keep Before is the
// listener's choice of Before over that winner.

#include "runner/ListenRunDriver.h"

#include <optional>
#include <string>

namespace tonvik::host {

// Two heard sounds lie this close, or closer, when they are the same render: a quarter of the
// measure's just noticeable difference.
double sameRenderDistance(ListenerMeasure kind);

// Sets each heard side's render and its distance from the render its audition track played,
// from the renders in the output folder, which start at `windowStart` on the timeline.
void identifyHeardSides(RunLog& log, const std::string& outputFolder, double windowStart);

// Every side was heard as the render its audition track played (or one that sounds the same),
// and the panel's number for it names that render: 0 only the run's Before, another number the
// same candidate render throughout the run.
CheckResult heardSidesCheck(const RunLog& log);

// Every Baseline Match played, on the side the panel shows as Before, the run's own Before
// render, and on the other the winner of the run's last blind match.
CheckResult baselineSidesCheck(const RunLog& log);

// The render that won the run's last blind match before its first Baseline Match, as heard;
// none when no such match was heard.
std::optional<std::int32_t> heardWinner(const RunLog& log, std::int32_t run);

// A Keep Before of the applied run is the listener's choice of Before's own render over the
// winner's in its last match, a Baseline Match; the detail says what else it was.
std::string keptBeforeRefusal(const RunLog& log);

} // namespace tonvik::host
