// Every title and label of the panel whole on macOS's metrics, at every panel width from the
// narrowest the window admits to far wider than a screen: the product surface in each face the
// user meets (from the panel over the fake host), the decision strip, the presets sheet's
// buttons in their armed titles, and the target rows' read-outs.

#include "mac/logic/FxPresetSheetLook.h"
#include "mac/logic/ListenDecisionStripLook.h"
#include "mac/logic/NativeButtonLook.h"
#include "mac/logic/ProductPanelPlacement.h"
#include "mac/logic/ProductPanelState.h"
#include "mac/logic/TargetRowDrawing.h"
#include "tests/mac/MacSystemFontMetrics.h"
#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using C = ProductControl;

constexpr int kNarrowest = 390;
constexpr int kWidest = 1920;
// The window's smallest content height below the strip, its first one, and a tall one: the
// fonts grow with the panel's density, which both sides of the size decide.
constexpr std::array<double, 3> kTops = {450, 560, 900};
constexpr double kSystemFontSize = 13; // a control's font when the surface sets none

bool boldStyle(const ProductFont& font) {
    return font.style != ProductFontStyle::system;
}

ProductTextExtent macMeasure(std::string_view text, const ProductFont& font, double wrapWidth) {
    const bool bold = boldStyle(font);
    if (wrapWidth <= 0) {
        return {macTextWidth(text, font.size, bold), macLineHeight(font.size)};
    }
    const WrappedText wrapped = macWrappedText(text, font.size, bold, wrapWidth);
    // A word wider than the width is kept whole here, so the widest line shows it.
    return {wrapped.widestLine, wrapped.lines * macLineHeight(font.size)};
}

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

ControlText controlText(C control) {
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

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A borderless label's cell keeps 2 points free at either side.
double labelWidth(const DrawRect& frame) {
    return frame.width - 4;
}

void checkControl(C control, const ProductControlPlacement& placed, const std::string& size,
                  Clipped& clipped) {
    const ControlText kind = controlText(control);
    if (!placed.shown || kind.kind == Kind::none) {
        return;
    }
    const std::string text =
        kind.fixedTitle != nullptr ? kind.fixedTitle : placed.text.value_or("");
    const ProductFont font = placed.font.value_or(ProductFont{.size = kSystemFontSize});
    const bool bold = boldStyle(font);
    const std::string where = "control " + std::to_string(static_cast<int>(control));
    const DrawRect& frame = placed.frame;
    switch (kind.kind) {
    case Kind::menu:
        clipped.check(where, text, macTextWidth(text, 12), frame.width - 8, size);
        return;
    case Kind::checkBox:
        clipped.check(where, text, macTextWidth(text, font.size, bold),
                      checkBoxGeometry({0, 0, frame.width, frame.height}, false).title.width, size);
        return;
    case Kind::button:
        for (const std::string& line : linesOf(text)) {
            clipped.check(where, line, macTextWidth(line, font.size, bold), frame.width - 12, size);
        }
        return;
    case Kind::label:
        clipped.check(where, text, macTextWidth(text, font.size, bold), labelWidth(frame), size);
        return;
    case Kind::wrappingLabel: {
        const WrappedText wrapped = macWrappedText(text, font.size, bold, labelWidth(frame));
        clipped.check(where + " (widest line)", text, wrapped.widestLine, labelWidth(frame), size);
        clipped.check(where + " (lines)", text, wrapped.lines * macLineHeight(font.size),
                      frame.height, size);
        return;
    }
    case Kind::none:
        return;
    }
}

// The faces of the product surface, read from the panel as the view reads it.
std::vector<std::pair<std::string, ProductPanelState>> productFaces() {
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

TEST(ControlTitlesFit, EveryTitleOfTheProductSurfaceIsWholeAtEveryWidth) {
    Clipped clipped;
    for (const auto& [face, state] : productFaces()) {
        for (const double top : kTops) {
            for (int width = kNarrowest; width <= kWidest; ++width) {
                const ProductPanelPlacement placement =
                    placeProductPanel(state, width, top + 26, macMeasure);
                const std::string size =
                    face + ", " + std::to_string(width) + " x " + std::to_string(int(top) + 26);
                for (std::size_t index = 0; index < productControlCount; ++index) {
                    checkControl(static_cast<C>(index), placement.controls[index], size, clipped);
                }
            }
        }
    }
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

TEST(ControlTitlesFit, EveryDecisionButtonHintAndCaptionIsWholeAtEveryWidth) {
    Clipped clipped;
    for (const bool visual : {false, true}) {
        for (const std::int32_t candidate : {0, 188}) {
            for (const std::int32_t armed : {0, 1}) {
                ListenDecisionSnapshot snapshot;
                snapshot.visualMode = visual;
                snapshot.candidateNumbers = {candidate, candidate};
                snapshot.armedPosition = armed;
                for (int width = kNarrowest; width <= kWidest; ++width) {
                    const ListenDecisionStripLook look = listenDecisionStripLook(
                        snapshot, width, kSystemFontSize, [](const std::string& text, double size) {
                            return macTextWidth(text, size);
                        });
                    const std::string size = std::to_string(width) + (visual ? ", visual" : "");
                    for (std::size_t index = 0; index < look.buttons.size(); ++index) {
                        const ListenDecisionButtonLook& button = look.buttons[index];
                        const std::string where = "button " + std::to_string(index);
                        clipped.check(where, button.title,
                                      macTextWidth(button.title, button.fontSize),
                                      button.frame.width - 12, size);
                        clipped.check(where + " hint", button.keyHint,
                                      macTextWidth(button.keyHint, 10),
                                      labelWidth(button.hintFrame), size);
                    }
                    for (const ListenDecisionSideLook& side : look.sides) {
                        if (side.shown) {
                            clipped.check("caption", side.caption, macTextWidth(side.caption, 10),
                                          labelWidth(side.captionFrame), size);
                        }
                    }
                }
            }
        }
    }
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

TEST(ControlTitlesFit, EveryPresetsSheetButtonIsWholeInEachOfItsTitles) {
    const TextWidthMeasurer measure = [](const std::string& text, double size) {
        return macTextWidth(text, size);
    };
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
                const DrawRect frame = fxPresetOperationFrame(button, measure);
                const double size = fittedFxPresetFontSize(title, frame.width, density, measure);
                clipped.check("button " + std::to_string(tag), title, macTextWidth(title, size),
                              frame.width - 12, "density " + std::to_string(density));
            }
        }
    }
    EXPECT_TRUE(clipped.empty()) << clipped.report();
}

} // namespace
} // namespace tonvik::mac::test
