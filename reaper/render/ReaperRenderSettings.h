#pragma once

// REAPER's render settings, taken over for a probe render of the Listen window and given back
// verified. With lower-quality rendering the project is forced to 32000 Hz for the render and
// the audio system is restarted afterwards when the device's rate did not come back.

#include "model/ListenWindow.h"
#include "reaper/ReaperExtensionApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

class HostAdapter;

// The guard of the render-settings functions: the adapter's project and generation as they
// were at the start.
struct RenderOperation {
    HostAdapter* adapter = nullptr;
    ReaProject* project = nullptr;
    std::uint64_t generation = 0;

    // Captures the adapter's active project and generation now.
    static RenderOperation of(HostAdapter& adapter);
    // The adapter's project and generation are still the captured ones.
    bool holds() const;
};

struct RenderSettingsSnapshot {
    ReaProject* project = nullptr;
    double deviceSampleRate = 0.0;
    bool deviceSampleRateRecorded = false; // only for lower-quality rendering
    std::vector<std::pair<std::string, double>> numbers;
    std::vector<std::pair<std::string, std::string>> texts;
};

inline constexpr double kLowerQualitySampleRate = 32000.0;

// A rate as the audio device tells it: one positive number, nothing but white space around it.
std::optional<double> parseDeviceSampleRate(const char* text);
// The audio device's rate.
std::optional<double> renderDeviceSampleRate(const reaper_plugin_info_t& api,
                                             const RenderOperation& operation);

// Every setting configureRenderSettings changes. None when a setting cannot be read whole: a
// text that fills REAPER's buffer may have been cut, and restoring it would lose the rest.
std::optional<RenderSettingsSnapshot> snapshotRenderSettings(const reaper_plugin_info_t& api,
                                                             const RenderOperation& operation,
                                                             bool lowerQuality);

// The master mix of the window as a stereo WAV file named pattern + ".wav" in the folder.
// Nothing is undone on failure: the caller holds the snapshot.
bool configureRenderSettings(const reaper_plugin_info_t& api, const RenderOperation& operation,
                             const ResolvedListenWindow& window, const std::string& folder,
                             const std::string& pattern, bool lowerQuality);

// Writes every saved setting back and reads it again; true when all read back equal and the
// device's rate, when recorded, is back (restarting the audio system once if needed).
bool restoreRenderSettings(const reaper_plugin_info_t& api, const RenderSettingsSnapshot& snapshot,
                           const RenderOperation& operation);

} // namespace tonvik
