#pragma once

// The project as the crash harness compares it: the state the run checks read (values, routing,
// FX, render settings, transport, the project folder's files), every envelope's points and
// every track's items (and which files they name are gone), that no audition track reaches the
// outputs, and the extension's stored texts and records; and its text form, one "key TAB value"
// line each, line breaks escaped.

#include "runner/RunChecks.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tonvik::host {

// The prefix of the entries of the extension's stored texts and records.
inline constexpr std::string_view kStoredText = "extension state/";

ProjectState crashState(const standin::ReaperStandin& host, const ReaProject& project,
                        const std::string& folder);

std::string stateText(const ProjectState& state);
ProjectState stateFrom(const std::filesystem::path& path);

// The records a restore gives back and clears, by their keys ("..._restore_vN").
bool restoreRecordKey(const std::string& key);
// An entry of the state that holds such a record.
bool recordEntry(const std::string& key);
// The records the state holds, by key, as "a, b" or "(none)".
std::string recordsIn(const ProjectState& state);

} // namespace tonvik::host
