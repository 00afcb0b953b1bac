#pragma once

// The runner's small scene in a simulated REAPER, and its first match reached as a user reaches
// it through the loaded extension's panel: the panel opened from the Extensions menu, the
// scene's target touched with capture on, the review rendered. Every render REAPER writes is
// kept with the target's value as the project held it then.

#include "runner/ListenScene.h"
#include "runner/PanelSurface.h"
#include "runner/SceneProject.h"
#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/appkit/StandinReaperScreen.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvik::shell::test {

class SceneAudition {
  public:
    // The scene's project is built in a folder of its own, named after the tag, by build().
    SceneAudition(standin::ReaperStandin& host, standin::StandinReaperScreen& screen,
                  const std::string& tag);
    ~SceneAudition();
    SceneAudition(const SceneAudition&) = delete;
    SceneAudition& operator=(const SceneAudition&) = delete;

    // Builds the scene's project and selects it.
    void build();
    // With the extension loaded: up to the first match of the strip.
    void openFirstMatch();

    host::PanelSurface& panel() const { return *panel_; }
    // The target's value at each render REAPER wrote, in order.
    const std::vector<double>& renderedValues() const { return renderedValues_; }

  private:
    bool until(const std::function<bool()>& condition, double seconds = 20.0);
    void press(const std::string& title);
    std::size_t storedTargets() const;

    standin::ReaperStandin& host_;
    standin::StandinReaperScreen& screen_;
    std::filesystem::path folder_;
    host::ListenScene scene_;
    host::SceneProject built_;
    std::unique_ptr<host::PanelSurface> panel_;
    std::vector<double> renderedValues_;
};

} // namespace tonvik::shell::test
