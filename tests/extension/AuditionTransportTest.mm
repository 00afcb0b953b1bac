// REAPER's transport commands during an audition the panel prepared, as a user reaches it: the
// panel opened from the Extensions menu, a target captured by touch, candidates rendered from
// the review; then play from stopped and play/stop while playing, and play from stopped when
// the audition's preparation for it fails.

#include "tests/extension/ExtensionLibrary.h"

#include "model/AdjustTargetText.h"
#include "runner/ListenScene.h"
#include "runner/PanelSurface.h"
#include "runner/SceneProject.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace tonvik::shell::test {

namespace {

constexpr int kPlay = 1007;
constexpr int kPlayStop = 40044;

bool executed(const standin::ReaperStandin& host, int command) {
    const auto& commands = host.executedCommands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class AuditionTransportTest : public ExtensionTest {
  protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        folder_ = std::filesystem::temp_directory_path() /
                  ("tonvik-shell-audition-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "sources");
        const host::SceneReadResult read = host::readListenScene(std::string(TONVIK_SOURCE_FOLDER) +
                                                                 "/tests/runner/scenes/small.json");
        ASSERT_TRUE(read.scene) << read.error;
        scene_ = *read.scene;
        built_ =
            host::buildSceneProject(host, scene_, folder_.string(), (folder_ / "sources").string());
        host.selectProject(built_.project);
        ASSERT_EQ(load(), 1);
        openAudition();
    }

    void TearDown() override {
        ExtensionTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool until(const std::function<bool()>& condition, double seconds = 20.0) {
        return screen.runUntil(condition, seconds);
    }

    void press(const std::string& title) {
        void* button = nullptr;
        ASSERT_TRUE(until([&] { return (button = panel_->button(title)) != nullptr; })) << title;
        panel_->click(button);
    }

    std::size_t storedTargets() const {
        const auto text = host.projectExtState(built_.project, "Tonvik", "adjust_targets");
        const auto list = text ? deserializeAdjustTargetsChecked(*text) : std::nullopt;
        return list ? list->targets.size() : 0;
    }

    // The panel from the menu, the scene's target touched with capture on, the review rendered.
    void openAudition() {
        screen.openExtensionsMenu();
        ASSERT_TRUE(screen.chooseExtensionsMenuItem(kPanelMenuItem));
        void* window = nullptr;
        ASSERT_TRUE(
            until([&] { return (window = host::PanelSurface::findWindow("Tonvik Panel")); }));
        panel_ = std::make_unique<host::PanelSurface>(window);
        press("Capture touched");
        ASSERT_TRUE(until([&] {
            void* capture = panel_->button("Capture touched");
            return capture != nullptr && host::PanelSurface::checked(capture);
        }));
        const host::TargetPlace& place = built_.targets.front();
        host.touchParameter(place.track, place.fx, place.parameter);
        ASSERT_TRUE(until([&] { return storedTargets() == 1; }));
        panel_->click(panel_->buttonOfClass("TonvikProductModeButton"));
        press("Prepare");
        ASSERT_TRUE(until([&] { return panel_->decisionStripShown(); }, 120.0));
    }

    std::filesystem::path folder_;
    host::ListenScene scene_;
    host::SceneProject built_;
    std::unique_ptr<host::PanelSurface> panel_;
};

TEST_F(AuditionTransportTest, PlayStopWhilePlayingPassesToReaper) {
    host.playState = 0;
    host.runCommand(kPlay, 0); // the audition is prepared for it, then REAPER plays
    ASSERT_TRUE(executed(host, kPlay));
    ASSERT_EQ(host.playState & 1, 1);
    host.runCommand(kPlayStop, 0);
    EXPECT_TRUE(executed(host, kPlayStop));
    EXPECT_EQ(host.playState & 1, 0);
}

TEST_F(AuditionTransportTest, PlayFromStoppedIsConsumedWhenTheAuditionCannotBePrepared) {
    host.playState = 0;
    const std::size_t before = host.executedCommands().size();
    // The preparation fails: REAPER shows the other tab once the edit cursor has moved.
    host.switchProjectAfterCall("SetEditCurPos", 1, project);
    host.runCommand(kPlay, 0);
    // The hand-off still holds the audition's output: the command goes no further.
    EXPECT_EQ(host.executedCommands().size(), before);
    EXPECT_EQ(host.playState & 1, 0);
}

} // namespace

} // namespace tonvik::shell::test
