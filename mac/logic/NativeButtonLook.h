#pragma once

// What TonvikNativeButton draws in each of its states.

#include "mac/logic/DrawList.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik::mac {

struct NativeButtonState {
    DrawRect bounds;
    bool flipped = false;
    double cornerRadius = 0;
    double confirmationPulse = 0;
    bool pressed = false; // highlighted by the mouse, or confirmationPressed
    bool enabled = true;
    bool bordered = true;
    bool checkBox = false;
    bool checkOn = false;
    int disclosureState = 0; // 0 none, 1 collapsed, 2 expanded
    bool visualActive = false;
    bool flatPreparationStyle = false;
    std::optional<DrawColor> productTextColor;
    bool firstResponder = false;
    bool mouseOnly = false;
    std::string title;
    DrawFont font;
    DrawTextAlignment alignment = DrawTextAlignment::center;
};

struct CheckBoxGeometry {
    DrawRect square;
    std::vector<DrawPoint> checkMark;
    DrawRect title;
};

DrawColor nativeButtonTitleColor(const NativeButtonState& state);
// The confirmation ring's line width; no ring is drawn at a pulse of 0 or less.
double confirmationRingWidth(double pulse, const DrawRect& bounds);
// The chevron's three points: pointing down when expanded (2), else right.
std::vector<DrawPoint> disclosureChevron(int disclosureState, const DrawRect& bounds, bool flipped);
CheckBoxGeometry checkBoxGeometry(const DrawRect& bounds, bool flipped);
DrawList nativeButtonDrawList(const NativeButtonState& state);

} // namespace tonvik::mac
