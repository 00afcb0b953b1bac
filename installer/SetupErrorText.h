#pragma once

// The error sheet's text for what an action of the setup window threw. The installer's own
// refusals are already written for the user and are shown as they are; a failure of the system
// (a folder that cannot be written, a file that cannot be read) is told in a sentence of ours,
// saying what failed and what to do, with the system's own words on a second line.

#include <exception>
#include <string>

namespace tonvik {

// Where the failure happened: while the setup package was checked, or while the chosen
// resource folder was opened, changed or read.
enum class SetupErrorSite { package, resourceFolder };

std::string setupErrorText(const std::exception& error, SetupErrorSite site);

} // namespace tonvik
