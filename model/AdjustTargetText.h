#pragma once

#include "model/AdjustTargetList.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

// The stored text of an adjust-target list (project key "adjust_targets" and every undo
// state). Lines end with a line feed and hold TAB-separated fields after a one-letter tag.
// The writer always writes version 9; the reader takes versions 7, 8 and 9.
std::string serializeAdjustTargets(const AdjustTargetList& list);

// Whether the reader takes back, field for field, the text the writer makes of this list:
// every target has a stable id, a known kind and policy, exactly the address its kind uses,
// and a setup whose values, range and pills the reader accepts. (The distance coordinates are
// not stored; values read back without them.) A save checks this before it stores anything,
// so that one bad value is refused instead of costing the project its whole list.
bool adjustTargetsStorable(const AdjustTargetList& list);

// The list, or nothing when any line is wrong: a damaged text never becomes a half list.
std::optional<AdjustTargetList> deserializeAdjustTargetsChecked(std::string_view text);

// The strict reader's list, or an empty list with rangeFollowsCenter false. Callers that
// must keep their current state on a bad text use the strict reader.
AdjustTargetList deserializeAdjustTargets(std::string_view text);

// TAB, line feed and backslash become "\t", "\n" and "\\", so a field never holds a raw
// separator.
std::string escapeField(std::string_view text);

// The reverse: "\t" and "\n" give TAB and line feed, a backslash before any other character
// gives that character, and a backslash that ends the field stays a backslash.
std::string unescapeField(std::string_view text);

} // namespace tonvik
