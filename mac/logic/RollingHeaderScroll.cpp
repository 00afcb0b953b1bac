/*
 * Rolls a caption leftwards as a row of evenly spaced copies. setCaption and advance change
 * caption_ and distance_, from which copyPositions works out each copy's x and drawList the
 * clipped texts.
 */
#include "mac/logic/RollingHeaderScroll.h"

#include <algorithm>
#include <cmath>

namespace tonvik::mac {

void RollingHeaderScroll::setCaption(const std::string& caption) {
    // Setting the same caption again keeps the distance, so repeated calls do not make the scroll
    // jump.
    if (caption != caption_) {
        caption_ = caption;
        distance_ = 0;
    }
}

bool RollingHeaderScroll::mayScroll(const RollingHeaderConditions& conditions) {
    return conditions.animate && conditions.windowVisible && conditions.applicationActive &&
           !conditions.reduceMotion;
}

double RollingHeaderScroll::period(double textWidth) {
    // The step is at least 81 even for a zero width, so the loop in copyPositions moves forward
    // and ends.
    return std::max(textWidth, 1.0) + kGap;
}

std::vector<double> RollingHeaderScroll::copyPositions(double textWidth, double viewWidth) const {
    const double step = period(textWidth);
    std::vector<double> positions;
    // At distance 450 with a text 120 wide the step is 200, so a view 400 wide gets copies at -50,
    // 150 and 350.
    for (double x = -std::fmod(distance_, step); x < viewWidth; x += step) {
        positions.push_back(x);
    }
    return positions;
}

DrawList RollingHeaderScroll::drawList(bool scrolling, const DrawRect& bounds, double textWidth,
                                       double textHeight, bool highlighted) const {
    DrawList list;
    if (!scrolling || caption_.empty()) {
        return list;
    }
    list.clip(DrawShape::rectangle(bounds));
    const DrawColor color = DrawColor::rgb(92, 161, 217, highlighted ? 0.25 : 0.0625);
    for (const double x : copyPositions(textWidth, bounds.maxX())) {
        list.text({.text = caption_,
                   .rect = {x, (bounds.height - textHeight) / 2, textWidth, textHeight},
                   .font = {.size = 118, .weight = DrawFontWeight::heavy, .italic = true},
                   .color = color,
                   .kerning = -5});
    }
    return list;
}

} // namespace tonvik::mac
