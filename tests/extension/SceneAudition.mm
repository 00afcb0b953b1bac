#include "tests/extension/SceneAudition.h"

#include "model/AdjustTargetText.h"
#include "tests/extension/ExtensionLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tonvik::shell::test {

SceneAudition::SceneAudition(standin::ReaperStandin& host, standin::StandinReaperScreen& screen,
                             const std::string& tag)
    : host_(host), screen_(screen),
      folder_(std::filesystem::temp_directory_path() /
              ("tonvik-shell-" + tag + "-" + std::to_string(::getpid()))) {}

SceneAudition::~SceneAudition() {
    host_.renderWritten = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void SceneAudition::build() {
    std::filesystem::create_directories(folder_ / "sources");
    const host::SceneReadResult read = host::readListenScene(std::string(TONVIK_SOURCE_FOLDER) +
                                                             "/tests/runner/scenes/small.json");
    ASSERT_TRUE(read.scene) << read.error;
    scene_ = *read.scene;
    built_ =
        host::buildSceneProject(host_, scene_, folder_.string(), (folder_ / "sources").string());
    host_.selectProject(built_.project);
    host_.renderWritten = [this](const ReaProject&, const std::string&) {
        renderedValues_.push_back(host::targetValue(built_.targets.front()));
    };
}

bool SceneAudition::until(const std::function<bool()>& condition, double seconds) {
    return screen_.runUntil(condition, seconds);
}

void SceneAudition::press(const std::string& title) {
    void* button = nullptr;
    ASSERT_TRUE(until([&] { return (button = panel_->button(title)) != nullptr; })) << title;
    panel_->click(button);
}

std::size_t SceneAudition::storedTargets() const {
    const auto text = host_.projectExtState(built_.project, "Tonvik", "adjust_targets");
    const auto list = text ? deserializeAdjustTargetsChecked(*text) : std::nullopt;
    return list ? list->targets.size() : 0;
}

void SceneAudition::openFirstMatch() {
    screen_.openExtensionsMenu();
    ASSERT_TRUE(screen_.chooseExtensionsMenuItem(kPanelMenuItem));
    void* window = nullptr;
    ASSERT_TRUE(until([&] { return (window = host::PanelSurface::findWindow("Tonvik Panel")); }));
    panel_ = std::make_unique<host::PanelSurface>(window);
    ASSERT_NO_FATAL_FAILURE(press("Capture touched"));
    ASSERT_TRUE(until([&] {
        void* capture = panel_->button("Capture touched");
        return capture != nullptr && host::PanelSurface::checked(capture);
    }));
    const host::TargetPlace& place = built_.targets.front();
    host_.touchParameter(place.track, place.fx, place.parameter);
    ASSERT_TRUE(until([&] { return storedTargets() == 1; }));
    panel_->click(panel_->buttonOfClass("TonvikProductModeButton"));
    ASSERT_NO_FATAL_FAILURE(press("Prepare"));
    ASSERT_TRUE(until([&] { return panel_->decisionStripShown(); }, 120.0));
}

} // namespace tonvik::shell::test
