#pragma once

#include <string>

namespace tonvik {

// The number texts of the rows. They never depend on the process locale.

// Six digits after the point ("0.500000"): a pill value that has no host label.
std::string fixedSixDecimalsText(double value);
// At most six significant digits in general notation ("1.5", "1e-07"): a pill weight.
std::string sixSignificantDigitsText(double value);
// At most ten significant digits in general notation: a coordinate that tells labels apart.
std::string tenSignificantDigitsText(double value);

} // namespace tonvik
