#pragma once

// Sweeps over the panel's titles and labels with a given set of font metrics: the product
// surface in each face the user meets (from the panel over the fake host) at every panel width
// from the narrowest the window admits to far wider than a screen, the decision strip at every
// width, and the presets sheet's buttons in each of their titles. Each answers the texts that do
// not fit the width their control draws them in.

#include "mac/logic/FxPresetSheetLook.h"
#include "mac/logic/ListenDecisionStripLook.h"
#include "mac/logic/NativeButtonLook.h"
#include "mac/logic/ProductPanelPlacement.h"
#include "mac/logic/ProductPanelState.h"
#include "mac/logic/TargetRowDrawing.h"
#include "mac/logic/TargetRowReadOut.h"
#include "rows/TargetRowLayout.h"
#include "tests/panel/PanelScene.h"
#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::mac::test {

using C = ProductControl;

inline constexpr int kNarrowestPanel = 390;
inline constexpr int kWidestPanel = 1920;
// The window's smallest content height below the strip, its first one, and a tall one: the
// fonts grow with the panel's density, which both sides of the size decide.
inline constexpr std::array<double, 3> kPanelTops = {450, 560, 900};
inline constexpr double kSystemFontSize = 13; // a control's font when the surface sets none

// The clipped texts found, each once with the first size that clips it.
class Clipped {
  public:
    void check(const std::string& where, const std::string& text, double needed, double available,
               const std::string& size) {
        if (needed <= available + 1e-9) {
            return;
        }
        const std::string key = where + " \"" + text + "\"";
        if (found_.count(key) == 0) {
            std::ostringstream line;
            line << key << " needs " << needed << " of " << available << " at " << size;
            found_[key] = line.str();
        }
    }
    std::string report() const {
        std::string all;
        for (const auto& [key, line] : found_) {
            all += line + "\n";
        }
        return all;
    }
    bool empty() const { return found_.empty(); }

  private:
    std::map<std::string, std::string> found_;
};

enum class Kind { none, button, checkBox, label, wrappingLabel, menu };

struct ControlText {
    Kind kind = Kind::none;
    const char* fixedTitle =
        nullptr; // the title the view gives it once, when the surface sets none
};

inline ControlText controlText(C control) {
    switch (control) {
    case C::productMenu:
        return {Kind::menu, "Tonvik"};
    case C::optionsMenu:
        return {Kind::menu, "Options"};
    case C::actionCaption:
    case C::prepareRange:
        return {Kind::wrappingLabel};
    case C::outputStatus:
    case C::varyingCountLabel:
    case C::prepareCount:
    case C::auditionLevelLabel:
        return {Kind::label};
    case C::visualMode:
        return {Kind::checkBox, "Visual mode"};
    case C::captureButton:
        return {Kind::checkBox, "Capture touched"};
    case C::addTargetsButton:
        return {Kind::button, "Add targets"};
    case C::clearTargetsButton:
        return {Kind::button, "Clear targets"};
    case C::prepareSmaller:
        return {Kind::button, "\u2212"};
    case C::prepareLarger:
        return {Kind::button, "+"};
    case C::contextualActionButton:
    case C::prepareButton:
    case C::retryMuted:
    case C::baselineMatchButton:
    case C::applyWinnerLevel:
    case C::keepBefore:
    case C::concludedSave:
    case C::cancelRunButton:
        return {Kind::button};
    default:
        return {Kind::none};
    }
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A borderless label's cell keeps 2 points free at either side.
inline double labelWidth(const DrawRect& frame) {
    return frame.width - 4;
}

inline void checkControl(C control, const ProductControlPlacement& placed,
                         const ProductTextMeasurer& measure, const std::string& size,
                         Clipped& clipped) {
    const ControlText kind = controlText(control);
    if (!placed.shown || kind.kind == Kind::none) {
        return;
    }
    const std::string text =
        kind.fixedTitle != nullptr ? kind.fixedTitle : placed.text.value_or("");
    const ProductFont font = placed.font.value_or(ProductFont{.size = kSystemFontSize});
    const auto width = [&](const std::string& line, const ProductFont& in) {
        return measure(line, in, 0).width;
    };
    const std::string where = "control " + std::to_string(static_cast<int>(control));
    const DrawRect& frame = placed.frame;
    switch (kind.kind) {
    case Kind::menu:
        clipped.check(where, text, width(text, {.size = 12}), frame.width - 8, size);
        return;
    case Kind::checkBox:
        clipped.check(where, text, width(text, font),
                      checkBoxGeometry({0, 0, frame.width, frame.height}, false).title.width, size);
        return;
    case Kind::button:
        for (const std::string& line : linesOf(text)) {
            clipped.check(where, line, width(line, font), frame.width - 12, size);
        }
        return;
    case Kind::label:
        clipped.check(where, text, width(text, font), labelWidth(frame), size);
        return;
    case Kind::wrappingLabel: {
        const ProductTextExtent wrapped = measure(text, font, labelWidth(frame));
        clipped.check(where + " (widest line)", text, wrapped.width, labelWidth(frame), size);
        clipped.check(where + " (lines)", text, wrapped.height, frame.height, size);
        return;
    }
    case Kind::none:
        return;
    }
}

// The faces of the product surface, read from the panel as the view reads it.
inline std::vector<std::pair<std::string, ProductPanelState>> productFaces() {
    std::vector<std::pair<std::string, ProductPanelState>> faces;
    fixture::PreviewScene scene;
    scene.open();
    const auto add = [&](const std::string& name) {
        faces.emplace_back(name, gatherProductPanelState(*scene.panel, {}));
    };
    add("adjust");
    EXPECT_TRUE(scene.panel->beginContextualCandidatePreparation());
    add("review");
    EXPECT_TRUE(scene.panel->renderBlindPreparationReview());
    scene.beginAudition();
    add("audition");
    EXPECT_TRUE(scene.panel->setVisualModeEnabled(true));
    add("audition, visual mode");
    EXPECT_TRUE(scene.panel->setVisualModeEnabled(false));
    scene.voteToResult();
    add("winner");
    // A count of three digits and the capture switched on.
    ProductPanelState many = faces.front().second;
    many.varyingTargetCount = 123;
    many.touchedTargetCaptureEnabled = true;
    faces.emplace_back("adjust, 123 varying", many);
    return faces;
}

inline Clipped
productSurfaceSweep(const std::vector<std::pair<std::string, ProductPanelState>>& faces,
                    const ProductTextMeasurer& measure) {
    Clipped clipped;
    for (const auto& [face, state] : faces) {
        for (const double top : kPanelTops) {
            for (int width = kNarrowestPanel; width <= kWidestPanel; ++width) {
                const ProductPanelPlacement placement =
                    placeProductPanel(state, width, top + 26, measure);
                const std::string size =
                    face + ", " + std::to_string(width) + " x " + std::to_string(int(top) + 26);
                for (std::size_t index = 0; index < productControlCount; ++index) {
                    checkControl(static_cast<C>(index), placement.controls[index], measure, size,
                                 clipped);
                }
            }
        }
    }
    return clipped;
}

// The system font's width of a text at a size.
inline TextWidthMeasurer systemWidths(const ProductTextMeasurer& measure) {
    return [measure](const std::string& text, double size) {
        return measure(text, {.size = size}, 0).width;
    };
}

inline Clipped decisionStripSweep(const ProductTextMeasurer& measure) {
    const TextWidthMeasurer widthAt = systemWidths(measure);
    Clipped clipped;
    for (const bool visual : {false, true}) {
        for (const std::int32_t candidate : {0, 188}) {
            for (const std::int32_t armed : {0, 1}) {
                ListenDecisionSnapshot snapshot;
                snapshot.visualMode = visual;
                snapshot.candidateNumbers = {candidate, candidate};
                snapshot.armedPosition = armed;
                for (int width = kNarrowestPanel; width <= kWidestPanel; ++width) {
                    const ListenDecisionStripLook look =
                        listenDecisionStripLook(snapshot, width, kSystemFontSize, widthAt);
                    const std::string size = std::to_string(width) + (visual ? ", visual" : "");
                    for (std::size_t index = 0; index < look.buttons.size(); ++index) {
                        const ListenDecisionButtonLook& button = look.buttons[index];
                        const std::string where = "button " + std::to_string(index);
                        clipped.check(where, button.title, widthAt(button.title, button.fontSize),
                                      button.frame.width - 12, size);
                        clipped.check(where + " hint", button.keyHint, widthAt(button.keyHint, 10),
                                      labelWidth(button.hintFrame), size);
                    }
                    for (const ListenDecisionSideLook& side : look.sides) {
                        if (side.shown) {
                            clipped.check("caption", side.caption, widthAt(side.caption, 10),
                                          labelWidth(side.captionFrame), size);
                        }
                    }
                }
            }
        }
    }
    return clipped;
}

inline Clipped presetsSheetButtonsCheck(const ProductTextMeasurer& measure) {
    const TextWidthMeasurer widthAt = systemWidths(measure);
    const std::map<int, std::vector<std::string>> titles = {
        {3, {"Save As", "Confirm Replace"}},
        {5, {"Delete", "Confirm Delete"}},
        {7, {"Accept Current State", "Confirm Accept"}}};
    Clipped clipped;
    for (const double density : {0.0, 2.0, 3.5}) {
        for (int tag = 1; tag <= kFxPresetOperationCount; ++tag) {
            FxPresetSheetButton button = fxPresetOperationButton(tag);
            const auto armed = titles.find(tag);
            for (const std::string& title :
                 armed != titles.end() ? armed->second : std::vector<std::string>{button.title}) {
                button.title = title;
                const DrawRect frame = fxPresetOperationFrame(button, widthAt);
                const double size = fittedFxPresetFontSize(title, frame.width, density, widthAt);
                clipped.check("button " + std::to_string(tag), title, widthAt(title, size),
                              frame.width - 12, "density " + std::to_string(density));
            }
        }
    }
    return clipped;
}

// Mode's values all read "2.0 dB" on the host, so each of its pills and its current value is
// told apart by its normalized place: the longest read-out a row shows, current beside its
// caption and a hovered pill's without one.
inline void storeCollidingValueLabels(fixture::PanelScene& scene) {
    scene.host.control(scene.modeId()).label = [](double) { return std::string("2.0 dB"); };
    scene.host.control(scene.modeId()).value = 0.6292137813;
    scene.storeDiscreteMode({0.6292137813, 0.3}, 0.6292137813);
}

// The rows view of the narrowest panel: 390 less the scroll view's margins, bezel and scroller.
inline constexpr double kNarrowestRows = 336;
inline constexpr double kWidestRows = 1900;

// The texts of each row but its header's names (the project's names, of any length, in
// proportional columns), against the width each is drawn in.
inline void checkRowTexts(const std::vector<TargetRowSnapshot>& snapshots,
                          const std::vector<TargetRowGeometry>& rows, const TargetRowFonts& fonts,
                          const std::string& size, Clipped& found) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TargetRowGeometry& row = rows[i];
        std::vector<TargetRowSnapshot> one{snapshots[i]};
        std::vector<TargetRowGeometry> laid{row};
        const DrawRect everything{0, 0, 1e6, 1e6};
        std::vector<DrawRect> names;
        for (const TargetRowRect& r : {row.titleRect, row.subtitleRect, row.detailRect}) {
            names.push_back({r.x, r.y, r.width, r.height});
        }
        for (const TargetRowPaint& paint : targetRowsPaint(one, laid, everything, fonts)) {
            for (const DrawCommand& command : paint.content.commands()) {
                const DrawText* text = std::get_if<DrawText>(&command);
                if (text == nullptr || text->rect.width <= 0 ||
                    std::find(names.begin(), names.end(), text->rect) != names.end()) {
                    continue;
                }
                found.check("row " + snapshots[i].stableId, text->text,
                            fonts.fieldWidths(text->text, text->font.size), text->rect.width, size);
                found.check("row " + snapshots[i].stableId + " (inside)", text->text,
                            text->rect.maxY(), row.bounds.y + row.bounds.height, size);
            }
        }
    }
}

// A row keeps its fixed height where its texts at rest are whole at that height: where the row
// laid out without the read-outs' reach and with the pointer away draws them whole, the row laid
// out with it is no higher. A hovered pill shows its value in the room the row has at rest.
inline void checkGrownOnlyWhereNotWhole(const std::vector<TargetRowSnapshot>& snapshots,
                                        const std::vector<TargetRowGeometry>& grown,
                                        const TargetRowFonts& fonts, const std::string& width,
                                        Clipped& found) {
    std::vector<TargetRowSnapshot> resting = snapshots;
    for (TargetRowSnapshot& snapshot : resting) {
        snapshot.hoveredPillId.reset();
    }
    const std::vector<TargetRowGeometry> fixed =
        layoutTargetRows(resting, grown.front().bounds.width, 8, 8, nullptr);
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        Clipped atFixedHeight;
        checkRowTexts({resting[i]}, {fixed[i]}, fonts, width, atFixedHeight);
        if (atFixedHeight.empty()) {
            found.check("row " + snapshots[i].stableId + " (height, though whole)", "",
                        grown[i].bounds.height, fixed[i].bounds.height, width);
        }
    }
}

// The rows of that scene collapsed or expanded, with and without the suggestion button and a
// hovered pill, at every width and each density, laid out as the rows view lays them out: each
// row as high as its read-out needs in those widths.
inline Clipped readOutSweep(const std::vector<TargetRowSnapshot>& snapshots,
                            const TextWidthMeasurer& widths, bool expanded, double widest) {
    Clipped found;
    const TargetRowReadOutReach reach = targetRowReadOutReach(widths);
    for (const bool suggests : {false, true}) {
        for (const bool hovered : {false, true}) {
            std::vector<TargetRowSnapshot> faced = snapshots;
            for (TargetRowSnapshot& snapshot : faced) {
                snapshot.expanded = expanded;
                snapshot.suggestion = suggests ? TargetRowSnapshot::Suggestion::Available
                                               : TargetRowSnapshot::Suggestion::None;
                if (hovered && snapshot.discrete) {
                    snapshot.hoveredPillId = snapshot.discrete->pills.front().pillId;
                }
            }
            for (double width = kNarrowestRows; width <= widest; ++width) {
                const std::vector<TargetRowGeometry> rows =
                    layoutTargetRows(faced, width, 8, 8, nullptr, reach);
                for (const double top : kPanelTops) {
                    const std::string size =
                        std::to_string(int(width)) + " x " + std::to_string(int(top)) +
                        (expanded ? ", expanded" : "") + (suggests ? ", suggests" : "") +
                        (hovered ? ", hovered" : "");
                    checkRowTexts(faced, rows, targetRowFonts(width + 55, top + 26, widths), size,
                                  found);
                }
                checkGrownOnlyWhereNotWhole(faced, rows, targetRowFonts(width + 55, 476, widths),
                                            std::to_string(int(width)), found);
            }
        }
    }
    return found;
}

// Every row's read-out whole, collapsed and expanded, at every width up to the widest.
inline void expectReadOutsWhole(const std::vector<TargetRowSnapshot>& snapshots,
                                const TextWidthMeasurer& widths, double widest = kWidestRows) {
    for (const bool expanded : {false, true}) {
        const Clipped clipped = readOutSweep(snapshots, widths, expanded, widest);
        EXPECT_TRUE(clipped.empty()) << clipped.report();
    }
}

} // namespace tonvik::mac::test
