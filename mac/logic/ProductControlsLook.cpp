/*
 * Builds a fresh draw list from the arguments on each call and keeps nothing between calls. The
 * logo's list takes its opacity from productLogoOpacity, so hover and the disabled state reach the
 * screen through one image command.
 */
#include "mac/logic/ProductControlsLook.h"

#include "mac/logic/PanelPalette.h"

namespace tonvik::mac {

double productLogoOpacity(const ProductLogoState& state) {
    if (!state.enabled) {
        return 0.35;
    }
    return state.hovered ? 1.0 : 0.84;
}

DrawList productLogoDrawList(const ProductLogoState& state) {
    DrawList list;
    // A disabled logo does not react to a press: it keeps the full bounds even while highlighted.
    const double inset = state.highlighted && state.enabled ? 2 : 0;
    list.image({.image = DrawImageName::productLogo,
                .rect = state.bounds.inset(inset),
                .opacity = productLogoOpacity(state)});
    return list;
}

DrawList panelMenuButtonDrawList(const DrawRect& bounds, bool highlighted,
                                 const std::string& title) {
    DrawList list;
    if (highlighted) {
        list.fill(DrawShape::rectangle(bounds), palette::raisedStrip);
    }
    // The left and top margins are fixed numbers, so the title is centred in its margins only for
    // bounds that start at 0, 0.
    list.text({.text = title,
               .rect = {8, 5, bounds.maxX() - 8, bounds.maxY() - 5},
               .font = {.size = 12},
               .color = palette::text});
    return list;
}

DrawList productBackgroundDrawList(const DrawRect& dirty) {
    DrawList list;
    list.fill(DrawShape::rectangle(dirty), palette::background);
    return list;
}

} // namespace tonvik::mac
