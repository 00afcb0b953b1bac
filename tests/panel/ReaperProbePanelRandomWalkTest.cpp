// Seeded random walks of panel commands with tab switches, closes and drags, over the fake host
// and over the REAPER side on the simulated REAPER. After every step in which the panel is free
// for new work in the tab it owns, its rows are that tab's stored list; at the end the user comes
// back and the panel is free again. Each disagreement names its seed and step.

#include "tests/panel/PanelScene.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace tonvik {
namespace {

// The tabs of either scene: 0 the panel's first owning tab, 1 its copy, 2 Other.
class WalkHost {
  public:
    virtual ~WalkHost() = default;
    virtual ReaperProbePanel& panel() = 0;
    virtual bool isOpen(int tab) = 0;
    virtual void show(int tab) = 0;
    // Closes the tab; REAPER then shows the first tab still open.
    virtual void close(int tab) = 0;
    // The active tab's stored list, as its text.
    virtual std::optional<std::string> storedInShownTab() = 0;
    virtual std::string gainId() = 0;
    virtual std::string modeId() = 0;
};

class FakeWalkHost : public WalkHost {
  public:
    FakeWalkHost() {
        scene_.storeDiscreteMode();
        scene_.open();
    }
    ReaperProbePanel& panel() override { return *scene_.panel; }
    bool isOpen(int tab) override { return !closed_[tab]; }
    void show(int tab) override { scene_.host.switchToProject(kTabs[tab]); }
    void close(int tab) override {
        closed_[tab] = true;
        for (int next = 0; next < 3; ++next) {
            if (!closed_[next]) {
                scene_.host.closeProject(kTabs[tab], kTabs[next]);
                return;
            }
        }
    }
    std::optional<std::string> storedInShownTab() override {
        return scene_.host.activeProject().storedTargetsText;
    }
    std::string gainId() override { return fixture::PanelScene::gainId(); }
    std::string modeId() override { return fixture::PanelScene::modeId(); }

  private:
    static constexpr std::uint64_t kTabs[3] = {
        fixture::PanelScene::kOwning, fixture::PanelScene::kCopy, fixture::PanelScene::kOther};
    fixture::PanelScene scene_;
    bool closed_[3] = {false, false, false};
};

class ReaperWalkHost : public WalkHost {
  public:
    ReaperWalkHost() { scene_.open(); }
    ReaperProbePanel& panel() override { return *scene_.panel; }
    bool isOpen(int tab) override { return !this->tab(tab)->closed; }
    void show(int tab) override { scene_.reaper.selectProject(this->tab(tab)); }
    void close(int tab) override {
        scene_.reaper.closeProject(this->tab(tab));
        for (int next = 0; next < 3; ++next) {
            if (isOpen(next)) {
                show(next);
                return;
            }
        }
    }
    std::optional<std::string> storedInShownTab() override {
        return makeReaperHostAdapter(*scene_.reaper.api())->storedAdjustTargetsText();
    }
    std::string gainId() override { return scene_.gainId(); }
    std::string modeId() override { return scene_.modeId(); }

  private:
    ReaProject* tab(int index) {
        return index == 0 ? scene_.owning : index == 1 ? scene_.copy : scene_.other;
    }
    fixture::SimulatedReaperPanel scene_;
};

// One step, drawn from the generator.
void step(WalkHost& host, std::mt19937& draw) {
    ReaperProbePanel& p = host.panel();
    const auto value = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(draw); };
    const auto tab = [&] { return static_cast<int>(draw() % 3); };
    const std::string pill = "pill-" + std::to_string(1 + draw() % 3);
    switch (draw() % 21) {
    case 0:
        p.moveAdjustTargetCenter(0, value());
        break;
    case 1:
        p.nudgeTopAdjustTarget(value() - 0.5);
        break;
    case 2:
        p.selectAdjustTargetPill(1, pill);
        break;
    case 3:
        p.selectAdjustTargetRowPill(host.modeId(), pill);
        break;
    case 4:
        p.setAdjustTargetContinuousMinimum(0, value());
        break;
    case 5:
        p.setAdjustTargetSearchMode(draw() % 2, draw() % 2 ? TargetSearchMode::discrete
                                                           : TargetSearchMode::continuous);
        break;
    case 6:
        p.setAdjustTargetRowHidden(host.gainId(), draw() % 2 == 0, true);
        break;
    case 7:
        p.addAdjustTargetRowPill(host.modeId(), value(), 1.0);
        break;
    case 8:
        p.beginAdjustTargetRowGesture(host.gainId(), draw() % 2 ? ContinuousTargetGesture::Center
                                                                : ContinuousTargetGesture::Minimum);
        break;
    case 9:
        p.updateAdjustTargetRowGesture(value());
        break;
    case 10:
        p.completeAdjustTargetRowGesture();
        break;
    case 11:
        p.cancelAdjustTargetRowGesture();
        break;
    case 12:
    case 13: {
        const int shown = tab();
        if (host.isOpen(shown)) {
            host.show(shown);
            p.notifyProjectLifecycleChange();
        }
        break;
    }
    case 14: {
        const int closed = tab();
        // Two tabs stay open, so the walk always has somewhere to go.
        if (closed != 2 && host.isOpen(closed) && draw() % 8 == 0) {
            host.close(closed);
            p.notifyProjectLifecycleChange();
        }
        break;
    }
    case 15:
        p.refreshProjectStateIfChanged(true);
        break;
    case 16:
        p.returnToSourceProject();
        break;
    case 17:
        p.beginAdjustTargetRowPillValueGesture(host.modeId(), pill);
        break;
    case 18:
        p.updateAdjustTargetRowPillValueGesture(value());
        break;
    case 19:
        p.completeAdjustTargetRowPillValueGesture();
        break;
    default:
        p.setAdjustTargetPillWeight(1, pill, 0.5 + value());
        break;
    }
}

// Free for new work in the tab it owns: the rows are that tab's stored list.
bool rowsAgree(WalkHost& host) {
    ReaperProbePanel& p = host.panel();
    const ReaperProbePanelTestAccess reader(p);
    if (p.projectSwitchBlocked() || !p.newWorkAvailable() || p.adjustTargetRowGestureActive() ||
        reader.lifecycle().lifecycleChangePending ||
        p.hostAdapter().currentProjectIdentity() != reader.lifecycle().owningProject) {
        return true;
    }
    const std::optional<std::string> stored = host.storedInShownTab();
    const AdjustTargetList list = stored ? deserializeAdjustTargets(*stored) : AdjustTargetList{};
    return serializeAdjustTargets(list) == serializeAdjustTargets(p.adjustTargets());
}

template <typename Host>
void walk(const char* name, std::uint32_t firstSeed, int seeds, int steps) {
    int disagreements = 0;
    int stuck = 0;
    for (std::uint32_t seed = firstSeed; seed < firstSeed + static_cast<std::uint32_t>(seeds);
         ++seed) {
        Host host;
        std::mt19937 draw(seed);
        for (int n = 1; n <= steps; ++n) {
            step(host, draw);
            if (!rowsAgree(host)) {
                ++disagreements;
                ADD_FAILURE() << name << " seed " << seed << " step " << n << ": rows disagree";
            }
        }
        // The user comes back to the tab the panel owns, or stays where REAPER is.
        ReaperProbePanel& p = host.panel();
        p.cancelAdjustTargetRowGesture();
        p.refreshProjectStateIfChanged(true);
        if (p.projectSwitchBlocked()) {
            p.returnToSourceProject();
        }
        p.refreshProjectStateIfChanged(true);
        if (p.projectSwitchBlocked() || !p.requireNewWork()) {
            ++stuck;
            ADD_FAILURE() << name << " seed " << seed << ": blocked at the end ("
                          << p.searchSetupEditStatus() << ")";
        }
    }
    std::printf("| %s | seeds %u-%u | %d steps | %d disagreements | %d blocked at the end |\n",
                name, firstSeed, firstSeed + static_cast<std::uint32_t>(seeds) - 1, seeds * steps,
                disagreements, stuck);
}

TEST(ReaperProbePanelRandomWalk, OverTheFakeHost) {
    walk<FakeWalkHost>("fake host", 1, 40, 500);
}

TEST(ReaperProbePanelRandomWalk, OverTheSimulatedReaper) {
    walk<ReaperWalkHost>("simulated REAPER", 1, 16, 500);
}

} // namespace
} // namespace tonvik
