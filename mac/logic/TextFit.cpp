/*
 * Searches for a fitting size by trying each in turn from the top; the text overload only turns a
 * width measurement into the test that the general loop asks.
 */
#include "mac/logic/TextFit.h"

namespace tonvik::mac {

double fittedPointSize(double largest, double smallest, const std::function<bool(double)>& fits) {
    double size = largest;
    while (size > smallest && !fits(size)) {
        // The last step may be shorter: from 12 to a smallest of 11.2 the sizes are 12, 11.5 and
        // 11.2, the last returned untested.
        size = size - 0.5 < smallest ? smallest : size - 0.5;
    }
    return size;
}

double fittedPointSize(const std::string& text, double availableWidth, double largest,
                       double smallest, const TextWidthMeasurer& measure) {
    return fittedPointSize(largest, smallest,
                           [&](double size) { return measure(text, size) <= availableWidth; });
}

} // namespace tonvik::mac
