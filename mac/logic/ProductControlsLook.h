#pragma once

// What the logo button, the flat pull-down and the sheets' background draw.

#include "mac/logic/DrawList.h"

#include <string>

namespace tonvik::mac {

struct ProductLogoState {
    DrawRect bounds;
    bool enabled = true;
    bool highlighted = false;
    bool hovered = false;
};

double productLogoOpacity(const ProductLogoState& state);
DrawList productLogoDrawList(const ProductLogoState& state);
DrawList panelMenuButtonDrawList(const DrawRect& bounds, bool highlighted,
                                 const std::string& title);
DrawList productBackgroundDrawList(const DrawRect& dirty);

} // namespace tonvik::mac
