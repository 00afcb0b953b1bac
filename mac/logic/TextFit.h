#pragma once

// Fitting a text into a control: its width at a point size, and the largest size, from a
// largest one down in half points but never below a smallest one, at which it fits.

#include <functional>
#include <string>

namespace tonvik::mac {

// The width of a text on one line in the control's font at that point size.
using TextWidthMeasurer = std::function<double(const std::string& text, double pointSize)>;

// From largest down by 0.5 while the size does not fit, stopping at smallest (which may not fit
// either).
double fittedPointSize(double largest, double smallest, const std::function<bool(double)>& fits);

// From largest down by 0.5 while the text is wider than the available width, stopping at
// smallest (which may leave it wider).
double fittedPointSize(const std::string& text, double availableWidth, double largest,
                       double smallest, const TextWidthMeasurer& measure);

} // namespace tonvik::mac
