#pragma once

// A panel over the REAPER side on the simulated REAPER, made with the public constructor and
// REAPER's own adapter, as the extension makes it.
//
// The owning tab "Ballad" holds an EQ on "Vocals" and one on "Guitar", each with Gain and Mode;
// its stored adjust targets are Vocals' Gain (searched over 0.1 to 0.9) and Mode (a discrete
// search over pills 0.3, 0.5 and 0.7, 0.3 current). "Copy" is a second tab of the same file:
// the same track and FX GUIDs, values of its own, its list as a load there leaves it. "Other" has a
// track of its own. open() makes the panel and shows it window-less; `values(tab)` and
// `tab->extState` are what a judge reads.

#include "model/AdjustTargetText.h"
#include "model/TargetDiscovery.h"
#include "panel/ReaperProbePanel.h"
#include "reaper/ReaperHostAdapter.h"
#include "standin/reaper/ReaperStandin.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvik::fixture {

struct SimulatedReaperPanel {
    standin::ReaperStandin reaper;
    ReaProject* owning = reaper.addProject("/Users/mix/Songs/Ballad.rpp");
    MediaTrack* vocals = reaper.addTrack(owning, "Vocals");
    MediaTrack* guitar = reaper.addTrack(owning, "Guitar");
    ReaProject* copy = nullptr;
    ReaProject* other = nullptr;
    std::unique_ptr<ReaperProbePanel> panel;

    SimulatedReaperPanel() {
        for (MediaTrack* track : {vocals, guitar}) {
            reaper.addFx(track, "ReaEQ", {{"Gain", "gain", 0.4}, {"Mode", "mode", 0.3}});
        }
        storeTargets();
        copy = reaper.openProject(reaper.saveProject(owning));
        for (MediaTrack* track : copy->tracks) {
            for (standin::Parameter& parameter : track->fx.at(0).parameters) {
                parameter.value = 0.0123; // no write lands on this by chance
            }
        }
        // The copy's list as a load there leaves it (named, its current values as pills), so
        // that only a write of the panel's changes its text.
        reaper.selectProject(copy);
        (void)makeReaperHostAdapter(*reaper.api())->loadAdjustTargets();
        other = reaper.addProject("/Users/mix/Songs/Other.rpp");
        reaper.addFx(reaper.addTrack(other, "Bass"), "Amp", {{"Drive", "drive", 0.5}});
        reaper.selectProject(owning);
        reaper.clearCallLog();
    }

    TargetIdentity fxParameter(MediaTrack* track, int parameter) const {
        TargetIdentity identity;
        identity.kind = TargetKind::fxParameter;
        identity.fxParameter = FxParameterAddress{
            reaper.trackGuidText(track), reaper.fxGuidText(track, 0), 0, parameter, kTrackFxChain};
        return identity;
    }
    std::string gainId() const { return stableTargetId(fxParameter(vocals, 0)); }
    std::string modeId() const { return stableTargetId(fxParameter(vocals, 1)); }
    // The browser's leaf of Guitar's fader.
    std::string guitarVolumeId() const {
        TargetIdentity volume;
        volume.kind = TargetKind::trackVolume;
        volume.trackGuid = reaper.trackGuidText(guitar);
        return stableTargetId(volume);
    }

    // Makes the panel over REAPER's own adapter and shows it; the call log starts after.
    // The preparation seed is fixed, so one scene prepares alike each time it is opened.
    ReaperProbePanel& open() {
        panel = std::make_unique<ReaperProbePanel>(*reaper.api(), nullptr,
                                                   makeReaperHostAdapter(*reaper.api()), 0x5eedu);
        panel->showOrRaise(TonvikPanelSurface::product);
        reaper.clearCallLog();
        return *panel;
    }

    // Every FX parameter value and fader of the tab, in track order.
    static std::vector<double> values(const ReaProject* tab) {
        std::vector<double> all;
        for (const MediaTrack* track : tab->tracks) {
            all.push_back(track->info.at("D_VOL"));
            for (const standin::Fx& fx : track->fx) {
                for (const standin::Parameter& parameter : fx.parameters) {
                    all.push_back(parameter.value);
                }
            }
        }
        return all;
    }

    // The owning tab's stored list, as the adapter reads it there.
    std::string storedTargetsText() {
        reaper.selectProject(owning);
        const std::unique_ptr<HostAdapter> reader = makeReaperHostAdapter(*reaper.api());
        const std::optional<std::string> text = reader->storedAdjustTargetsText();
        return text ? *text : std::string();
    }

  private:
    void storeTargets() {
        const std::unique_ptr<HostAdapter> setup = makeReaperHostAdapter(*reaper.api());
        AdjustTargetList list;
        for (const int parameter : {0, 1}) {
            CapturedTarget target;
            target.identity = fxParameter(vocals, parameter);
            target.stableId = stableTargetId(target.identity);
            target.participates = true;
            if (!initializeDiscoveredTarget(target, *setup)) {
                throw std::runtime_error("the scene's target does not initialise");
            }
            list.targets.push_back(std::move(target));
        }
        const auto resolved = [&](std::size_t row, double value) {
            return setup->resolveTargetSearchValue(list.targets[row].identity, value).value();
        };
        list.targets[0].searchSetup->continuous->minimum = resolved(0, 0.1);
        list.targets[0].searchSetup->continuous->maximum = resolved(0, 0.9);
        DiscreteSearchSetup discrete;
        for (const double value : {0.3, 0.5, 0.7}) {
            discrete.pills.push_back({"pill-" + std::to_string(discrete.pills.size() + 1),
                                      resolved(1, value), 1.0, false});
        }
        discrete.current = resolved(1, 0.3);
        list.targets[1].searchSetup->activeMode = TargetSearchMode::discrete;
        list.targets[1].searchSetup->discrete = discrete;
        if (!setup->saveAdjustTargets(list)) {
            throw std::runtime_error("the scene's targets are not stored");
        }
    }
};

} // namespace tonvik::fixture
