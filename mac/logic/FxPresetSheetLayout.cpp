#include "mac/logic/FxPresetSheetLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonvik::mac {
namespace {

constexpr double kMargin = 16;
constexpr double kButtonGap = 4;
constexpr double kColumnGap = 20;
constexpr double kLabelGap = 8;
constexpr double kButtonHeight = 28;
constexpr double kRowPitch = 44; // one row of buttons above the next
constexpr double kBottomRowY = 17;
// A column narrower than this cuts a preset's title in its pop-up: the sheet goes to one column.
constexpr double kLeastColumn = 240;
constexpr double kLabelInsets = 12; // what the fitted fonts leave of a control's width

constexpr std::array<int, 5> kOperationOrder = {
    static_cast<int>(FxPresetOperation::load), static_cast<int>(FxPresetOperation::loadCompatible),
    static_cast<int>(FxPresetOperation::rename), static_cast<int>(FxPresetOperation::erase),
    static_cast<int>(FxPresetOperation::saveAs)};

using Row = std::vector<int>; // tags, left to right

struct Buttons {
    const std::array<FxPresetSheetButton, kFxPresetOperationCount>& shown;
    std::array<double, kFxPresetOperationCount> widths{};

    const FxPresetSheetButton& of(int tag) const {
        return shown.at(static_cast<std::size_t>(tag - 1));
    }
    double width(int tag) const { return widths.at(static_cast<std::size_t>(tag - 1)); }
    double rowWidth(const Row& row) const {
        double total = 0;
        for (const int tag : row) {
            total += width(tag);
        }
        return total + kButtonGap * static_cast<double>(row.empty() ? 0 : row.size() - 1);
    }
};

// The shown buttons of that order in rows of at most the room each, the first row first.
std::vector<Row> flowed(const Buttons& buttons, const std::vector<int>& order, double room) {
    std::vector<Row> rows;
    for (const int tag : order) {
        if (buttons.of(tag).hidden) {
            continue;
        }
        if (rows.empty() ||
            buttons.rowWidth(rows.back()) + kButtonGap + buttons.width(tag) > room) {
            rows.emplace_back();
        }
        rows.back().push_back(tag);
    }
    return rows;
}

// A row from the left margin, Save As at the right margin where it is in it.
void placeRow(const Buttons& buttons, const Row& row, double y, double sheetWidth,
              FxPresetSheetFrames& frames) {
    double x = kMargin;
    for (const int tag : row) {
        DrawRect& frame = frames.operations.at(static_cast<std::size_t>(tag - 1));
        frame = {x, y, buttons.width(tag), kButtonHeight};
        if (tag == static_cast<int>(FxPresetOperation::saveAs)) {
            frame.x = sheetWidth - kMargin - frame.width;
        }
        x += frame.width + kButtonGap;
    }
}

// The buttons' rows over the bottom one; returns how many rows of operations there are (one at
// least, empty or not, as the sheet keeps its height).
int placeButtons(const Buttons& buttons, double width, FxPresetSheetFrames& frames) {
    frames.close = {width - kMargin - 92, kBottomRowY, 92, kButtonHeight};
    frames.refresh = {frames.close.x - kButtonGap - 92, kBottomRowY, 92, kButtonHeight};
    // A hidden one as wide as its title needs too: its font is fitted to the frame it has.
    for (const FxPresetSheetButton& button : buttons.shown) {
        DrawRect& frame = frames.operations.at(static_cast<std::size_t>(button.tag - 1));
        frame = button.frame;
        frame.width = buttons.width(button.tag);
    }
    const double room = width - 2 * kMargin;
    std::vector<Row> rows(flowed(buttons, {kOperationOrder.begin(), kOperationOrder.end()}, room));
    const std::vector<Row> recovery =
        flowed(buttons,
               {static_cast<int>(FxPresetOperation::retryRestore),
                static_cast<int>(FxPresetOperation::acceptCurrentState)},
               room);
    const bool recoveryBeside =
        recovery.size() == 1 &&
        kMargin + buttons.rowWidth(recovery.front()) + kButtonGap <= frames.refresh.x;
    if (recoveryBeside) {
        placeRow(buttons, recovery.front(), kBottomRowY, width, frames);
    } else {
        rows.insert(rows.end(), recovery.begin(), recovery.end());
    }
    const int count = std::max(1, static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        placeRow(buttons, rows[i], kBottomRowY + kRowPitch * static_cast<double>(count - i), width,
                 frames);
    }
    return count;
}

// Two columns below the instance, as wide as the sheet leaves them.
void placeColumns(double width, double top, FxPresetSheetFrames& frames) {
    const double column = (width - 2 * kMargin - kColumnGap) / 2;
    const double right = kMargin + column + kColumnGap;
    frames.presets = {kMargin, top, column, 26};
    frames.name = {right, top, column, 24};
    frames.presetLabel = {kMargin, top + 28, column, 20};
    frames.nameLabel = {right, top + 28, column, 20};
    frames.instances = {kMargin, frames.presetLabel.y + 33, width - 2 * kMargin, 26};
    frames.instanceLabel = {kMargin, frames.instances.y + 28, width - 2 * kMargin, 20};
}

// One column, each label at the left of its control.
void placeBesideLabels(double width, double top, double labelWidth, FxPresetSheetFrames& frames) {
    const double x = kMargin + labelWidth + kLabelGap;
    const double control = width - kMargin - x;
    frames.name = {x, top, control, 24};
    frames.nameLabel = {kMargin, top + 2, labelWidth, 20};
    frames.presets = {x, frames.name.maxY() + 9, control, 26};
    frames.presetLabel = {kMargin, frames.presets.y + 3, labelWidth, 20};
    frames.instances = {x, frames.presets.maxY() + 9, control, 26};
    frames.instanceLabel = {kMargin, frames.instances.y + 3, labelWidth, 20};
}

} // namespace

FxPresetSheetFrames
fxPresetSheetFrames(double width, bool compact,
                    const std::array<FxPresetSheetButton, kFxPresetOperationCount>& buttons,
                    double densityIncrement, const TextWidthMeasurer& measure,
                    const TextWidthMeasurer& boldMeasure) {
    FxPresetSheetFrames frames;
    frames.width = std::min(width, kFxPresetSheetWidth);
    Buttons shown{buttons};
    for (const FxPresetSheetButton& button : buttons) {
        shown.widths.at(static_cast<std::size_t>(button.tag - 1)) =
            fxPresetOperationFrame(button, densityIncrement, measure).width;
    }
    const int rows = placeButtons(shown, frames.width, frames);
    const double full = frames.width - 2 * kMargin;
    frames.status = {kMargin, kBottomRowY + kRowPitch * rows + 34, full, 50};
    frames.members = {kMargin, frames.status.y + (compact ? 4 : 54), full, 78};
    frames.membersLabel = {kMargin, frames.members.maxY() + 3, full, 20};
    const double top = frames.membersLabel.maxY() + 9;
    if ((full - kColumnGap) / 2 >= kLeastColumn) {
        placeColumns(frames.width, top, frames);
    } else {
        double labelWidth = 0;
        for (const char* label : {"FX instance", "Preset", "Preset name"}) {
            labelWidth = std::max(labelWidth, std::ceil(boldMeasure(label, 13 + densityIncrement)));
        }
        placeBesideLabels(frames.width, top, labelWidth + kLabelInsets, frames);
    }
    frames.height = std::max(frames.instanceLabel.maxY(), frames.instances.maxY()) + 22;
    return frames;
}

} // namespace tonvik::mac
