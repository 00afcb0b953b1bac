#pragma once

#include "model/CapturedTarget.h"
#include "model/ResolvedTargetValue.h"

#include <string>
#include <vector>

namespace tonvik {

// The row title: "Volume", "Pan" or "Phase invert" for a mixer control under its own name,
// else the control's name, else the row id.
std::string primaryLabel(const CapturedTarget& target);

// Track and context: the track's current name as the host tells it (the stored one when the
// host has none), " / ", and the control detail without the control's own name at its end.
std::string secondaryLabel(const CapturedTarget& target, const std::string& currentTrackName);

// Values that show the same label but are different values get " (step N)" or
// " (C normalized)" appended, or that detail alone in place of an empty label. Every pair is
// judged on the labels as they were before any rewrite.
void disambiguateCollidingValueLabels(const std::vector<ResolvedTargetValue*>& values);

} // namespace tonvik
