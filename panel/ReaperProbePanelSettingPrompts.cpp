// The prompts that ask for a render window cap or a match fade in seconds.

#include "panel/ReaperProbePanel.h"

#include "model/NumberText.h"
#include "reaper/ReaperExtensionApi.h"

#include <array>
#include <locale>
#include <sstream>

namespace tonvik {

namespace {

// One decimal number, white space allowed around it, nothing else.
std::optional<double> parseStrictDouble(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    if (stream.fail()) {
        return std::nullopt;
    }
    stream >> std::ws;
    if (!stream.eof()) {
        return std::nullopt;
    }
    return value;
}

// Asks for one number with REAPER's text prompt, prefilled with the current value; none when
// the prompt is missing, cancelled or answered with anything but a number.
std::optional<double> promptSeconds(const reaper_plugin_info_t& api, const char* title,
                                    const char* caption, double current) {
    const auto getUserInputs = reaperapi::fetch<reaperapi::GetUserInputs>(api);
    if (getUserInputs == nullptr) {
        return std::nullopt;
    }
    std::array<char, 128> buffer{};
    const std::string prefill = formatSignificantDigits(current, 17);
    prefill.copy(buffer.data(), buffer.size() - 1);
    if (!getUserInputs(title, 1, caption, buffer.data(), static_cast<int>(buffer.size()))) {
        return std::nullopt;
    }
    buffer.back() = '\0'; // a host that filled the whole buffer left no terminator
    return parseStrictDouble(buffer.data());
}

} // namespace

std::optional<double> ReaperProbePanel::promptListenRenderCapSeconds() {
    return promptSeconds(pluginInfo_, "Tonvik Listen Render Cap", "Seconds",
                         listenPreflightSnapshot().renderCapSeconds);
}

std::optional<double> ReaperProbePanel::promptMatchFadeDurationSeconds() {
    return promptSeconds(pluginInfo_, "Tonvik Match Fade", "Seconds (0-2)",
                         refresh_.settings().matchFadeDurationSeconds(*hostAdapter_));
}

} // namespace tonvik
