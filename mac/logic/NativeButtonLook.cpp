/*
 * Builds a button's picture as an ordered list of draw commands from one snapshot of its state.
 * The clip comes first, then the background, the active fill, the chevron or title, the
 * confirmation ring and the focus ring, so the order of the calls is the stacking order. The title
 * colour is worked out separately from the plate beneath it, so a change to when a plate is lit or
 * filled must be made in both places.
 */
#include "mac/logic/NativeButtonLook.h"

#include "mac/logic/PanelPalette.h"

#include <algorithm>
#include <cmath>

namespace tonvik::mac {

namespace {

DrawShape roundedBounds(const NativeButtonState& state, double inset) {
    return DrawShape::rounded(state.bounds, state.cornerRadius, inset);
}

bool drawsFrame(const NativeButtonState& state) {
    return state.bordered || state.checkBox || state.disclosureState != 0;
}

// A pressed button lights its plate with the border colour, in the flat style and wherever a
// frame is drawn.
bool drawsLitPlate(const NativeButtonState& state) {
    // This has to match the branches that fill with the border colour in drawFlatBackground and
    // drawFrame. A button with neither flat style nor frame gets no plate, so its title keeps the
    // normal colour when pressed.
    return state.pressed && (state.flatPreparationStyle || drawsFrame(state));
}

void drawFlatBackground(const NativeButtonState& state, DrawList& list) {
    DrawColor fill = palette::preparationStepperFill;
    // Pressed wins over the enabled and disabled fills. A borderless button keeps the stepper fill
    // even when disabled.
    if (state.pressed) {
        fill = palette::border;
    } else if (state.bordered) {
        fill = state.enabled ? palette::preparationButtonFill : palette::preparationDisabledFill;
    }
    list.fill(roundedBounds(state, 0), fill);
    if (state.bordered) {
        list.stroke(roundedBounds(state, 0.5),
                    state.enabled ? DrawColor::rgb(88, 148, 108) : DrawColor::rgb(67, 94, 78));
    }
}

void drawFrame(const NativeButtonState& state, DrawList& list) {
    list.stroke(roundedBounds(state, 0.5), state.enabled ? palette::border : palette::quietBorder);
    DrawColor plate = state.enabled ? palette::field : palette::background;
    if (state.pressed) {
        plate = palette::border;
    }
    // The plate is filled before the inner line is stroked; the other way round it would cover
    // that line.
    list.fill(roundedBounds(state, 2), plate);
    list.stroke(roundedBounds(state, 2.5), palette::quietBorder);
}

void drawTitle(const NativeButtonState& state, const DrawColor& color, DrawList& list) {
    DrawRect rect = state.bounds.insetHorizontally(6);
    DrawTextAlignment alignment = state.alignment;
    if (state.checkBox) {
        const CheckBoxGeometry box = checkBoxGeometry(state.bounds, state.flipped);
        list.stroke(DrawShape::rectangle(box.square), color);
        if (state.checkOn) {
            list.stroke(DrawShape::polyline(box.checkMark), color, 2);
        }
        rect = box.title;
        alignment = DrawTextAlignment::left;
    }
    // The title moves one point right and one point down on screen, which is a smaller y in an
    // unflipped view. A check box's square and mark are already in the list and stay put.
    if (state.pressed) {
        rect.x += 1;
        rect.y += state.flipped ? 1 : -1;
    }
    list.text({.text = state.title,
               .rect = rect,
               .font = state.font,
               .color = color,
               .alignment = alignment,
               .truncateTail = true,
               .centerVertically = true});
}

} // namespace

// Later rules override earlier ones. A pressed, flat, bordered button takes the pressed colour
// even if it has a product colour, and the active colour comes last because the green fill is
// painted over the plate.
DrawColor nativeButtonTitleColor(const NativeButtonState& state) {
    DrawColor color = state.enabled ? palette::text : palette::dimText;
    if (state.enabled && state.productTextColor) {
        color = *state.productTextColor;
    }
    if (state.flatPreparationStyle && state.bordered) {
        color = state.enabled ? DrawColor::rgb(243, 248, 237) : DrawColor::rgb(172, 190, 177);
    }
    // A light title on the lit plate reads at 2.3:1; a dark one at 5.5:1.
    if (drawsLitPlate(state)) {
        color = palette::pressedTitle;
    }
    if (state.visualActive && state.enabled) {
        color = DrawColor::rgb(16, 35, 24);
    }
    return color;
}

double confirmationRingWidth(double pulse, const DrawRect& bounds) {
    // The ring grows with the pulse and the shorter side, in whole points and at least 2. On an 80
    // by 32 button a pulse of 0.5 gives 6.4, rounded up to 7; a pulse of 0.05 gives 1, raised to
    // 2.
    return std::max(std::ceil(pulse * std::min(bounds.width, bounds.height) * 0.4), 2.0);
}

std::vector<DrawPoint> disclosureChevron(int disclosureState, const DrawRect& bounds,
                                         bool flipped) {
    const double cx = bounds.midX();
    const double cy = bounds.midY();
    // The sign keeps the expanded tip lowest on screen: cy + 2 when flipped, cy - 2 when not. The
    // right-pointing chevron is symmetric about cy and needs no sign.
    const double v = flipped ? 1 : -1;
    if (disclosureState == 2) {
        return {{cx - 4, cy - 2 * v}, {cx, cy + 2 * v}, {cx + 4, cy - 2 * v}};
    }
    return {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
}

CheckBoxGeometry checkBoxGeometry(const DrawRect& bounds, bool flipped) {
    // The square is 8 points less than the height, held between 9 and 13: a height of 20 gives 12,
    // and 30 gives 13. With a side of 12 it spans x 5 to 17 and the title starts at 23. These x
    // positions count from 0, so the bounds are expected to start there.
    const double side = std::clamp(bounds.height - 8, 9.0, 13.0);
    const DrawRect square{5, bounds.midY() - side / 2, side, side};
    // Lower and upper as seen on screen: y grows downwards in a flipped view.
    const double lowerEdgeY = flipped ? square.maxY() - 3 : square.y + 3;
    const double upperEdgeY = flipped ? square.y + 2 : square.maxY() - 2;
    const double titleX = side + 11;
    return {square,
            {{7, bounds.midY()}, {5 + side / 2, lowerEdgeY}, {side + 3, upperEdgeY}},
            {titleX, bounds.y, bounds.maxX() - 6 - titleX, bounds.height}};
}

DrawList nativeButtonDrawList(const NativeButtonState& state) {
    DrawList list;
    // The clip must come before the fills, because the plain background is a full rectangle and
    // would otherwise paint the corners.
    list.clip(roundedBounds(state, 0));
    if (state.flatPreparationStyle) {
        drawFlatBackground(state, list);
    } else {
        list.fill(DrawShape::rectangle(state.bounds), palette::background);
        if (drawsFrame(state)) {
            drawFrame(state, list);
        }
    }
    // The inset of 4 leaves the frame and the rim of the plate visible around the green.
    if (state.visualActive && state.enabled) {
        list.fill(roundedBounds(state, 4), palette::green);
    }
    const DrawColor color = nativeButtonTitleColor(state);
    // A disclosure button shows its chevron in place of the title, so a title set on it is not
    // drawn.
    if (state.disclosureState != 0) {
        list.stroke(DrawShape::polyline(
                        disclosureChevron(state.disclosureState, state.bounds, state.flipped)),
                    color, 2);
    } else {
        drawTitle(state, color, list);
    }
    if (state.confirmationPulse > 0) {
        list.stroke(roundedBounds(state, 1), palette::green,
                    confirmationRingWidth(state.confirmationPulse, state.bounds));
    }
    if (state.firstResponder && !state.mouseOnly) {
        list.stroke(roundedBounds(state, 4.5), palette::focusRing);
    }
    return list;
}

} // namespace tonvik::mac
