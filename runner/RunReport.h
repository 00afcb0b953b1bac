#pragma once

// What a Listen Run leaves for a person to read: report.md and search.svg.

#include "runner/ListenRunDriver.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tonvik::host {

std::string listenRunReport(const ListenScene& scene, const RunLog& log, double wallSeconds);
std::string searchPicture(const ListenScene& scene, const RunLog& log);

// A discrete target's pills with their shares of its weight, as the project held them for the
// run (the scene's own when the run set them).
std::vector<SearchedPill> searchedPills(const ListenScene& scene, const RunLog& log, std::size_t k);

// Every check passed and the run went through.
bool runPassed(const RunLog& log);

} // namespace tonvik::host
