#include "mac/logic/TextFit.h"

namespace tonvik::mac {

double fittedPointSize(const std::string& text, double availableWidth, double largest,
                       double smallest, const TextWidthMeasurer& measure) {
    double size = largest;
    while (size > smallest && measure(text, size) > availableWidth) {
        size = size - 0.5 < smallest ? smallest : size - 0.5;
    }
    return size;
}

} // namespace tonvik::mac
