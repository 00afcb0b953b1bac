#pragma once

// Where the FX Target Presets sheet puts its controls at the width its window leaves it: 720
// wide in its own layout, narrower inside a narrow panel. Narrower, every control spans what the
// sheet has, the two columns become one with each label beside its control where they would be
// too narrow for a preset's title, and a row of buttons that no longer fits goes on over as many
// rows as it needs, the sheet growing by each.

#include "mac/logic/FxPresetSheetLook.h"

#include <array>

namespace tonvik::mac {

struct FxPresetSheetFrames {
    double width = 0;
    double height = 0;
    DrawRect instanceLabel;
    DrawRect instances;
    DrawRect presetLabel;
    DrawRect presets;
    DrawRect nameLabel;
    DrawRect name;
    DrawRect membersLabel;
    DrawRect members;
    DrawRect status;
    // By tag - 1; a hidden one keeps its first place, as wide as its title needs.
    std::array<DrawRect, kFxPresetOperationCount> operations;
    DrawRect refresh;
    DrawRect close;
};

// The sheet's frames at that width (at most 720) and form, for the operation buttons as shown
// (their titles at 13 + the density increment decide their widths); labels measured in bold.
FxPresetSheetFrames
fxPresetSheetFrames(double width, bool compact,
                    const std::array<FxPresetSheetButton, kFxPresetOperationCount>& buttons,
                    double densityIncrement, const TextWidthMeasurer& measure,
                    const TextWidthMeasurer& boldMeasure);

} // namespace tonvik::mac
