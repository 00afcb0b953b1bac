#pragma once

#include "rows/TargetRowGeometry.h"

#include <string>

namespace tonvik {

// A read-out in `rect`: the caption (none when empty) then the value text, inset by 5 points
// at the sides and 3 at the top. "CURRENT" gets a wider caption column than "MIN" and "MAX".
TargetRowReadOnlyFieldGeometry targetRowReadOnlyField(const TargetRowRect& rect, std::string label,
                                                      std::string value);

} // namespace tonvik
