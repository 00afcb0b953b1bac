#pragma once

// A panel over the fake host, with REAPER's API record from the simulated REAPER.
//
// Project 1, the owning one, holds an EQ on "Vocals" (F1) and one on "Guitar" (F2), each with
// Gain, Mode and Wet; its stored adjust targets are F1's Gain and Mode, searched over 0.1 to
// 0.9. Project 2 ("Other") has a track of its own with one stored target; project 3 ("Copy")
// is a twin of project 1. The panel is made by open(), which shows it window-less unless the
// test program gave the scenes another window (scenePanelWindow).

#include "model/AdjustTargetText.h"
#include "panel/ReaperProbePanel.h"
#include "panel/ReaperProbePanelWindowless.h"
#include "presets/FxPresetLoadPreflight.h"
#include "standin/reaper/ReaperStandin.h"
#include "tests/panel/PanelPreparationCommand.h"
#include "tests/panel/ReaperProbePanelTestAccess.h"
#include "tests/presets/PresetLoadScene.h"
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

// The window the scenes' panels open in: window-less, unless the test program sets another
// (the display tests set the AppKit one, in ScenePanelWindow.mm).
using PanelWindowMaker = std::function<std::unique_ptr<ReaperProbePanelWindow>()>;
inline PanelWindowMaker& scenePanelWindow() {
    static PanelWindowMaker maker;
    return maker;
}

struct PanelScene {
    static constexpr std::uint64_t kOwning = 1;
    static constexpr std::uint64_t kOther = 2;
    static constexpr std::uint64_t kCopy = 3;

    standin::ReaperStandin reaper;
    std::unique_ptr<fake::FakeHostAdapter> ownedHost = std::make_unique<fake::FakeHostAdapter>();
    fake::FakeHostAdapter& host = *ownedHost;
    FxInstanceReference destination; // F2
    std::unique_ptr<ReaperProbePanel> panel;

    PanelScene() {
        host.renderEachHandle();
        host.rendering.gain = CandidateAppliedGain{0.0, true};
        host.addTrack("T1", "Vocals");
        host.addTrack("T2", "Guitar");
        for (const auto& [track, fx] : {std::pair{"T1", "F1"}, std::pair{"T2", "F2"}}) {
            host.addFxParameter(track, fx, 3, "Gain", "Channel EQ").value = 0.4;
            host.addFxParameter(track, fx, 5, "Mode", "Channel EQ").value = 0.3;
            host.addFxWet(track, fx, "Channel EQ").value = 0.9;
        }
        host.addFxInstance("T1", "F1", kEqPlugin);
        destination = host.addFxInstance("T2", "F2", kEqPlugin).reference;
        host.fxInstance("F2").parameterValuesByPayload[kPresetPayload] = {{3, 0.6}, {5, 0.7}};
        host.fxInstance("F2").parameterValuesByPayload[kPriorPayload] = {{3, 0.4}, {5, 0.3}};
        storeTargets({gainId(), modeId()});
        host.addTwinProject(kCopy, "Copy");
        host.addProject(kOther, "Other");
        host.switchToProject(kOther);
        host.addTrack("T9", "Bass");
        host.addFxParameter("T9", "F9", 1, "Drive", "Amp").value = 0.5;
        storeTargets({stableTargetId(parameterOf("T9", "F9", 1))});
        host.switchToProject(kOwning);
        host.calls.clear();
    }

    static std::string gainId() { return stableTargetId(parameterOf("T1", "F1", 3)); }
    static std::string modeId() { return stableTargetId(parameterOf("T1", "F1", 5)); }

    // The controls' continuous targets, stored as the active project's adjust targets.
    void storeTargets(const std::vector<std::string>& ids) {
        AdjustTargetList list;
        for (const std::string& id : ids) {
            CapturedTarget target = host.control(id).capture;
            target.searchSetup = TargetSearchSetup{
                TargetSearchMode::continuous,
                ContinuousSearchSetup{resolved(target, 0.1), resolved(target, 0.9),
                                      resolved(target, *host.control(id).value)},
                std::nullopt};
            list.targets.push_back(std::move(target));
        }
        host.activeProject().storedTargetsText = serializeAdjustTargets(list);
    }

    // Turns the stored Mode row into a discrete search over pills of those values, by default
    // three (0.3 current, 0.5, 0.7).
    void storeDiscreteMode(const std::vector<double>& values = {0.3, 0.5, 0.7},
                           double current = 0.3) {
        AdjustTargetList list = deserializeAdjustTargets(*host.activeProject().storedTargetsText);
        CapturedTarget& mode = list.targets.at(1);
        DiscreteSearchSetup discrete;
        for (const double value : values) {
            discrete.pills.push_back({"pill-" + std::to_string(discrete.pills.size() + 1),
                                      resolved(mode, value), 1.0, false});
        }
        discrete.current = resolved(mode, current);
        mode.searchSetup->activeMode = TargetSearchMode::discrete;
        mode.searchSetup->discrete = discrete;
        host.activeProject().storedTargetsText = serializeAdjustTargets(list);
    }

    ResolvedTargetValue resolved(const CapturedTarget& target, double value) {
        return host.resolveTargetSearchValue(target.identity, value).value();
    }

    // Makes the panel and shows it, as the extension's open-panel command does; without a fixed
    // seed every preparation draws a fresh one.
    ReaperProbePanel& open(std::optional<std::uint64_t> fixedSeed = 0x5eedu) {
        std::unique_ptr<ReaperProbePanelWindow> window =
            scenePanelWindow() ? scenePanelWindow()()
                               : std::make_unique<ReaperProbePanelWindowless>();
        panel = std::make_unique<ReaperProbePanel>(*reaper.api(), nullptr, std::move(ownedHost),
                                                   std::move(window), fixedSeed);
        panel->showOrRaise(TonvikPanelSurface::product);
        host.calls.clear();
        return *panel;
    }

    ReaperProbePanelTestAccess access() { return ReaperProbePanelTestAccess(*panel); }

    // Four candidates over the panel's targets, committed by the run engine's own command.
    void prepareRun() {
        const std::optional<ListenRunPreparationCommand> command = fourCandidatePreparation(*panel);
        ASSERT_TRUE(command);
        const ListenRunCommandResult result = access().prepareRunBehindThePanel(*command);
        ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
        ASSERT_NE(access().run().snapshot(false).phase, ListenRunPhase::idle);
    }

    // A full preset load into F2 whose rollback cannot put the processor state back: the panel's
    // presets controller holds Load Recovery with one failure.
    void enterPresetRecovery() {
        const FxPresetLoadPreflightResult preflight =
            preflightFxTargetPresetLoad(host, eqPreset(), destination, panel->adjustTargets(),
                                        false, false, false, FxPresetLoadScope::Full);
        ASSERT_EQ(preflight.status, FxPresetLoadPreflightStatus::ready);
        host.afterNamedCall("applyFxProcessorState", 1, [this] {
            host.fxInstance("F2").refusesApply = true;
            host.fxInstance("F2").parameterIdents[3] = "ghost";
        });
        const FxPresetLoadCommitResult commit = access().commitPresetLoad(preflight);
        ASSERT_EQ(commit.status, FxPresetLoadCommitStatus::recoveryRequired) << commit.message;
        ASSERT_TRUE(panel->fxTargetPresetRecoveryActive());
        host.calls.clear();
    }

    // A prepared run whose owning tab cannot be brought back: the switch to Other blocks.
    void blockInOther() {
        prepareRun();
        host.refusedActivation = kOwning;
        host.switchToProject(kOther);
        panel->notifyProjectLifecycleChange();
        ASSERT_TRUE(panel->refreshProjectStateIfChanged(false));
        ASSERT_TRUE(panel->projectSwitchBlocked());
    }
};

} // namespace tonvik::fixture
