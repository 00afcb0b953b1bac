/*
 * Reads, overwrites and puts back a REAPER project's render settings, so that a listen window can
 * be rendered with settings of its own. A snapshot has to be taken before configuring, with the
 * same lowerQuality choice, because restoring writes back just what the snapshot holds. Project
 * settings are reached through ProjectInfo, which asks RenderOperation after each host call
 * whether the captured project and adapter generation are still current, and fails if not. Lower
 * quality also changes the project's sample rate, so the audio device's rate is recorded and, if
 * needed, brought back by restarting audio.
 */
#include "reaper/render/ReaperRenderSettings.h"

#include "model/HostAdapter.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperValueText.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tonvik {

namespace {

// REAPER's text settings are exchanged through this many bytes.
constexpr std::size_t kTextBuffer = 4096;
constexpr std::size_t kDeviceInfoBuffer = 128;

// Has to contain each number key that configureRenderSettings writes outside lower quality; a key
// missing here would keep the render's value after restoring.
constexpr std::array<const char*, 16> kRenderNumberKeys = {
    "RENDER_SETTINGS",  "RENDER_BOUNDSFLAG", "RENDER_CHANNELS",  "RENDER_SRATE",
    "RENDER_STARTPOS",  "RENDER_ENDPOS",     "RENDER_TAILFLAG",  "RENDER_TAILMS",
    "RENDER_ADDTOPROJ", "RENDER_DITHER",     "RENDER_NORMALIZE", "RENDER_NORMALIZE_TARGET",
    "RENDER_BRICKWALL", "RENDER_FADEIN",     "RENDER_FADEOUT",   "RENDER_DELAY"};
// Saved only for lower quality, the one case in which configureRenderSettings writes them.
constexpr std::array<const char*, 2> kProjectRateKeys = {"PROJECT_SRATE", "PROJECT_SRATE_USE"};
constexpr std::array<const char*, 5> kRenderTextKeys = {
    "RENDER_FILE", "RENDER_PATTERN", "RENDER_EXTRAFILEDIR", "RENDER_FORMAT", "RENDER_FORMAT2"};

// The two project-info functions, fetched together: every function here needs both.
struct ProjectInfo {
    const reaper_plugin_info_t& api;
    const RenderOperation& operation;
    // Either function may be null. The methods below call them unchecked, so available() has to be
    // true first.
    reaperapi::Fetched<reaperapi::GetSetProjectInfo> number =
        reaperapi::fetch<reaperapi::GetSetProjectInfo>(api);
    reaperapi::Fetched<reaperapi::GetSetProjectInfo_String> text =
        reaperapi::fetch<reaperapi::GetSetProjectInfo_String>(api);

    bool available() const { return number != nullptr && text != nullptr && operation.holds(); }

    // The last argument false makes the call a read, and the 0.0 is then only a placeholder. NaN
    // and infinity count as a failed read.
    std::optional<double> read(const char* key) const {
        const double value = number(operation.project, key, 0.0, false);
        return operation.holds() && std::isfinite(value) ? std::optional(value) : std::nullopt;
    }

    // True says only that the operation still holds; whether REAPER kept the value is what
    // writeVerified finds out.
    bool write(const char* key, double value) const {
        number(operation.project, key, value, true);
        return operation.holds();
    }

    // The comparison is exact: if 44100 is written and 48000 comes back, the result is false.
    bool writeVerified(const char* key, double value) const {
        const std::optional<double> back = write(key, value) ? read(key) : std::nullopt;
        return back && *back == value;
    }

    // None when the call fails or the text fills the buffer, so that it may have been cut.
    std::optional<std::string> readText(const char* key) const {
        // The buffer starts zeroed, so index 4094 stays zero for texts of up to 4094 characters. A
        // text of 4095 fills it and is refused, as it can't be told from a longer one that was
        // cut.
        std::vector<char> buffer(kTextBuffer, '\0');
        if (!text(operation.project, key, buffer.data(), false) || !operation.holds() ||
            buffer[kTextBuffer - 2] != '\0') {
            return std::nullopt;
        }
        return std::string(buffer.data());
    }

    bool writeText(const char* key, const std::string& value) const {
        // REAPER takes a writable buffer for both directions, hence the copy. It holds up to 4095
        // characters, so any text that readText accepted fits whole.
        std::vector<char> buffer(kTextBuffer, '\0');
        std::snprintf(buffer.data(), buffer.size(), "%s", value.c_str());
        return text(operation.project, key, buffer.data(), true) && operation.holds();
    }
};

// Closes and reopens audio once, without retrying, and succeeds only if the device then reports
// exactly the wanted rate.
bool restartAudioUntilRate(const reaper_plugin_info_t& api, const RenderOperation& operation,
                           double rate) {
    const auto quit = reaperapi::fetch<reaperapi::Audio_Quit>(api);
    const auto init = reaperapi::fetch<reaperapi::Audio_Init>(api);
    if (quit == nullptr || init == nullptr) {
        return false;
    }
    quit();
    if (!operation.holds()) {
        return false;
    }
    init();
    if (!operation.holds()) {
        return false;
    }
    const std::optional<double> after = renderDeviceSampleRate(api, operation);
    return after && *after == rate;
}

} // namespace

// The project identity is the project pointer as a number, so casting it back gives the handle
// that the project-info calls need.
RenderOperation RenderOperation::of(HostAdapter& adapter) {
    const std::uint64_t generation = adapter.generation;
    const std::uint64_t identity = adapter.currentProjectIdentity();
    return {&adapter, reinterpret_cast<ReaProject*>(static_cast<std::uintptr_t>(identity)),
            generation};
}

// Fails once another project is current or the adapter's generation has moved on, even if the same
// project is current again.
bool RenderOperation::holds() const {
    return adapter != nullptr && adapter->currentProjectIdentity() == projectIdentityOf(project) &&
           adapter->generation == generation;
}

std::optional<double> parseDeviceSampleRate(const char* text) {
    const std::optional<double> value = parseSpacedDouble(text);
    // A rate of zero or below is treated like unreadable text, so callers never compare against
    // it.
    return value && std::isfinite(*value) && *value > 0.0 ? value : std::nullopt;
}

std::optional<double> renderDeviceSampleRate(const reaper_plugin_info_t& api,
                                             const RenderOperation& operation) {
    const auto deviceInfo = reaperapi::fetch<reaperapi::GetAudioDeviceInfo>(api);
    if (deviceInfo == nullptr || !operation.holds()) {
        return std::nullopt;
    }
    std::array<char, kDeviceInfoBuffer> text{};
    if (!deviceInfo("SRATE", text.data(), static_cast<int>(text.size())) || !operation.holds()) {
        return std::nullopt;
    }
    // Guarantees a terminator for the parser, whatever the host wrote into the buffer.
    text.back() = '\0';
    return parseDeviceSampleRate(text.data());
}

std::optional<RenderSettingsSnapshot> snapshotRenderSettings(const reaper_plugin_info_t& api,
                                                             const RenderOperation& operation,
                                                             bool lowerQuality) {
    const ProjectInfo info{api, operation};
    if (!info.available()) {
        return std::nullopt;
    }
    RenderSettingsSnapshot snapshot;
    snapshot.project = operation.project;
    if (lowerQuality) {
        const std::optional<double> rate = renderDeviceSampleRate(api, operation);
        // Restoring may have to restart audio, so a missing function or an unreadable device rate
        // refuses the snapshot here, while nothing has been changed yet.
        if (reaperapi::fetch<reaperapi::Audio_Quit>(api) == nullptr ||
            reaperapi::fetch<reaperapi::Audio_Init>(api) == nullptr || !rate) {
            return std::nullopt;
        }
        snapshot.deviceSampleRate = *rate;
        snapshot.deviceSampleRateRecorded = true;
    }
    std::vector<const char*> numberKeys(kRenderNumberKeys.begin(), kRenderNumberKeys.end());
    if (lowerQuality) {
        numberKeys.insert(numberKeys.end(), kProjectRateKeys.begin(), kProjectRateKeys.end());
    }
    for (const char* key : numberKeys) {
        // One unreadable value voids the whole snapshot, since a partial one could not bring
        // everything back.
        const std::optional<double> value = info.read(key);
        if (!value) {
            return std::nullopt;
        }
        snapshot.numbers.emplace_back(key, *value);
    }
    for (const char* key : kRenderTextKeys) {
        std::optional<std::string> value = info.readText(key);
        if (!value) {
            return std::nullopt;
        }
        snapshot.texts.emplace_back(key, std::move(*value));
    }
    return snapshot;
}

// A false result can leave some settings already written, so the caller has to restore from the
// snapshot in that case too.
bool configureRenderSettings(const reaper_plugin_info_t& api, const RenderOperation& operation,
                             const ResolvedListenWindow& window, const std::string& folder,
                             const std::string& pattern, bool lowerQuality) {
    const ProjectInfo info{api, operation};
    if (!info.available()) {
        return false;
    }
    // These two reach beyond the render settings to the project's own rate, so each is read back
    // before anything else is written.
    if (lowerQuality && (!info.writeVerified("PROJECT_SRATE", kLowerQualitySampleRate) ||
                         !info.writeVerified("PROJECT_SRATE_USE", 1.0))) {
        return false;
    }
    const std::pair<const char*, double> numbers[] = {
        {"RENDER_SETTINGS", 0.0},
        {"RENDER_BOUNDSFLAG", 0.0},
        {"RENDER_STARTPOS", window.start},
        {"RENDER_ENDPOS", window.end},
        {"RENDER_CHANNELS", 2.0},
        {"RENDER_SRATE", lowerQuality ? kLowerQualitySampleRate : 0.0},
        {"RENDER_ADDTOPROJ", 0.0},
        {"RENDER_NORMALIZE", 0.0},
        {"RENDER_TAILFLAG", 0.0}};
    // These writes are not read back one by one; only the render rate is checked below, and only
    // in lower quality.
    for (const auto& [key, value] : numbers) {
        if (!info.write(key, value)) {
            return false;
        }
    }
    if (lowerQuality) {
        const std::optional<double> rate = info.read("RENDER_SRATE");
        if (!rate || *rate != kLowerQualitySampleRate) {
            return false;
        }
    }
    const std::pair<const char*, std::string> texts[] = {{"RENDER_FILE", folder},
                                                         {"RENDER_PATTERN", pattern},
                                                         {"RENDER_EXTRAFILEDIR", folder},
                                                         {"RENDER_FORMAT", "evaw"},
                                                         {"RENDER_FORMAT2", ""}};
    for (const auto& [key, value] : texts) {
        if (!info.writeText(key, value)) {
            return false;
        }
    }
    return true;
}

// True means that each saved value was written and read back equal, and that a recorded device
// rate is in effect again.
bool restoreRenderSettings(const reaper_plugin_info_t& api, const RenderSettingsSnapshot& snapshot,
                           const RenderOperation& operation) {
    const ProjectInfo info{api, operation};
    if (!info.available()) {
        return false;
    }
    // Numbers go back in the order they were saved, so the project's rate is in place before the
    // device is looked at below.
    for (const auto& [key, value] : snapshot.numbers) {
        if (!info.writeVerified(key.c_str(), value)) {
            return false;
        }
    }
    for (const auto& [key, value] : snapshot.texts) {
        if (!info.writeText(key.c_str(), value)) {
            return false;
        }
        const std::optional<std::string> back = info.readText(key.c_str());
        if (!back || *back != value) {
            return false;
        }
    }
    // Without lower quality no device rate was recorded, and audio is left alone.
    if (!snapshot.deviceSampleRateRecorded) {
        return true;
    }
    // The device may already run at the recorded rate, which spares the restart. With 48000
    // recorded and 44100 reported, audio is restarted and has to come back at 48000.
    const std::optional<double> rate = renderDeviceSampleRate(api, operation);
    if (rate && *rate == snapshot.deviceSampleRate) {
        return true;
    }
    return restartAudioUntilRate(api, operation, snapshot.deviceSampleRate);
}

} // namespace tonvik
