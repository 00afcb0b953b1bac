/*
 * Turns REAPER values into label texts, reads numbers back from text, and maps target kinds to
 * info keys. The volume and pan labels prefer the host's formatter, fall back to the bare number
 * when it yields an empty text, and compute their own wording only when the host lacks the
 * function.
 */
#include "reaper/ReaperValueText.h"

#include "model/NumberText.h"

#include <array>
#include <cmath>

namespace tonvik {

namespace {

template <typename Function>
std::string reaperValueText(const reaper_plugin_info_t& api, double value) {
    const auto format = reaperapi::fetch<Function>(api);
    if (format == nullptr) {
        return {};
    }
    // The zeroed array reads as an empty text if the formatter writes nothing, and resetting the
    // last byte makes the string end inside the array.
    std::array<char, 64> text{};
    format(text.data(), value);
    text.back() = '\0';
    return text.data();
}

} // namespace

std::string compactValueLabel(double value) {
    return formatSignificantDigits(value, 6);
}

std::string reaperVolumeLabel(const reaper_plugin_info_t& api, double gain) {
    if (reaperapi::fetch<reaperapi::mkvolstr>(api) != nullptr) {
        std::string text = reaperValueText<reaperapi::mkvolstr>(api, gain);
        return text.empty() ? compactValueLabel(gain) : text;
    }
    if (gain <= 0.0) {
        return "-inf dB";
    }
    // The gain is a linear amplitude: 0.5 gives 20 * log10(0.5), shown as "-6.02 dB". Zero and
    // below were answered above, as they have no finite logarithm.
    return formatFixed(20.0 * std::log10(gain), 2) + " dB";
}

std::string reaperPanLabel(const reaper_plugin_info_t& api, double pan) {
    if (reaperapi::fetch<reaperapi::mkpanstr>(api) != nullptr) {
        std::string text = reaperValueText<reaperapi::mkpanstr>(api, pan);
        return text.empty() ? compactValueLabel(pan) : text;
    }
    // The tolerance keeps rounding noise such as 1e-9 from showing as "0% R". Beyond it the sign
    // picks the side: -0.25 gives "25% L".
    if (std::fabs(pan) < 5e-7) {
        return "center";
    }
    return formatFixed(std::fabs(pan) * 100.0, 0) + "% " + (pan < 0.0 ? "L" : "R");
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::optional<double> parseSpacedDouble(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    // Only the outer white space is gone by now; any inside the text is left for parseDouble to
    // judge.
    return parseDouble(text);
}

bool isBareNumericValueLabel(std::string_view text) {
    return parseSpacedDouble(text).has_value();
}

std::string automationWriteUnsupportedReasonForKind(TargetKind kind) {
    return std::string(targetKindName(kind)) + " automation Write/Replace unsupported; use Exclude";
}

const char* trackValueKey(TargetKind kind) {
    switch (kind) {
    case TargetKind::trackVolume:
        return "D_VOL";
    case TargetKind::trackPan:
        return "D_PAN";
    case TargetKind::trackPhaseInvert:
        return "B_PHASE";
    default:
        return nullptr;
    }
}

const char* sendValueKey(TargetKind kind) {
    switch (kind) {
    case TargetKind::sendVolume:
        return "D_VOL";
    case TargetKind::sendPan:
        return "D_PAN";
    case TargetKind::sendPhaseInvert:
        return "B_PHASE";
    default:
        return nullptr;
    }
}

} // namespace tonvik
