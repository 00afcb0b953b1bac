/*
 * Draws slider and range grips as draw-list commands and works out the loudness slider's knob
 * rectangle, colour and bar. A grip is layered from back to front: the plate, its edge and then,
 * for product style only, the highlight and the marks, so the order of the calls decides what
 * stays visible.
 */
#include "mac/logic/ContinuousGripLook.h"

#include "mac/logic/PanelPalette.h"

#include <algorithm>
#include <cmath>

namespace tonvik::mac {

namespace {

void drawHighlightEdge(const DrawRect& rect, const DrawColor& color, bool split, DrawList& list) {
    const double y = rect.y + 1;
    const DrawColor light = color.blended(0.45, DrawColor::rgb(255, 255, 255));
    // The split highlight leaves a gap of 4 in the middle: on a grip 14 wide at x 0 it runs from 2
    // to 5 and from 9 to 12.
    if (split) {
        list.stroke(DrawShape::line({rect.x + 2, y}, {rect.midX() - 2, y}), light);
        list.stroke(DrawShape::line({rect.midX() + 2, y}, {rect.maxX() - 2, y}), light);
    } else {
        list.stroke(DrawShape::line({rect.x + 2, y}, {rect.maxX() - 2, y}), light);
    }
}

void drawGripMarks(const DrawRect& rect, DrawList& list) {
    // The offsets are fixed and do not scale with the grip. On a 14 x 22 grip at the origin the
    // ticks stand at x 3, 5, 7, 9 and 11, from y 5 to 9, and the single mark below runs from y 15
    // to 19.
    for (const double offset : {-4.0, -2.0, 0.0, 2.0, 4.0}) {
        const double x = rect.midX() + offset;
        list.stroke(DrawShape::line({x, rect.y + 5}, {x, rect.y + 9}), palette::background);
    }
    list.stroke(DrawShape::line({rect.midX(), rect.maxY() - 7}, {rect.midX(), rect.maxY() - 3}),
                palette::background);
}

} // namespace

DrawList continuousGripDrawList(const DrawRect& rect, const DrawColor& color, GripStyle style,
                                const DrawColor& separator) {
    DrawList list;
    // Inset by half the stroke width of 1, so the edge, centred on its path, stays within rect.
    const DrawShape plate = DrawShape::rectangle(rect.inset(0.5));
    // Only an outlined grip that is not split stays hollow.
    if (!style.outline || style.split) {
        list.fill(plate, color);
    }
    DrawColor edge = separator;
    // Outline wins over product, so an outlined product grip keeps the full colour on its edge
    // instead of the darkened one.
    if (style.outline) {
        edge = color;
    } else if (style.product) {
        edge = color.blended(0.55, DrawColor::rgb(0, 0, 0));
    }
    list.stroke(plate, edge);
    if (!style.product) {
        return list;
    }
    drawHighlightEdge(rect, color, style.split, list);
    drawGripMarks(rect, list);
    return list;
}

DrawRect levelKnobGripRect(const DrawRect& baseKnob) {
    // Subtracts half of 14 and 22 from the rounded centre: a centre of (20.4, 10) gives the origin
    // (13, -1).
    return {std::round(baseKnob.midX()) - 7, std::round(baseKnob.midY()) - 11, 14, 22};
}

DrawRect levelKnobRect(const DrawRect& baseKnob) {
    const DrawRect grip = levelKnobGripRect(baseKnob);
    // The smallest rectangle holding both: a 20 x 20 base knob at the origin has its grip at (3,
    // -1), so the result is (0, -1) with size 20 x 22.
    const double x = std::min(baseKnob.x, grip.x);
    const double y = std::min(baseKnob.y, grip.y);
    return {x, y, std::max(baseKnob.maxX(), grip.maxX()) - x,
            std::max(baseKnob.maxY(), grip.maxY()) - y};
}

DrawColor levelKnobColor(bool enabled) {
    return enabled ? palette::green : palette::dimText;
}

DrawList levelBarDrawList(const DrawRect& rect, bool increaseContrast) {
    DrawList list;
    list.fill(DrawShape::rectangle({rect.x, rect.midY() - 1.5, rect.width, 3}),
              increaseContrast ? palette::border : palette::quietBorder);
    return list;
}

} // namespace tonvik::mac
