#pragma once

// What a Listen Run leaves for a person to read: report.md and search.svg.

#include "runner/ListenRunDriver.h"

#include <string>

namespace tonvik::host {

std::string listenRunReport(const ListenScene& scene, const RunLog& log, double wallSeconds);
std::string searchPicture(const ListenScene& scene, const RunLog& log);

// Every check passed and the run went through.
bool runPassed(const RunLog& log);

} // namespace tonvik::host
