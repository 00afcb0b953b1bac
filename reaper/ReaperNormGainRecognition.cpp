/*
 * Decides whether an FX is a Norm Gain stage, first by the base name of the file REAPER reports as
 * its ident, then by its display name. The match reads both texts from REAPER and compares them in
 * lower case; the boolean form wraps it in a guard of its own. Nothing is cached here, so a
 * repeated question reads REAPER again.
 */
#include "reaper/ReaperNormGainRecognition.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperObjectReaders.h"

#include <algorithm>
#include <vector>

namespace tonvik {

namespace {

constexpr std::size_t kIdentBuffer = 4096;

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

} // namespace

// Both separators count on every platform: "Dir\Sub/Tonvik_Norm_Gain.JSFX" gives
// "tonvik_norm_gain.jsfx", and a text without a separator is only lowered.
std::string normalizedFxIdentBasename(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return asciiLower(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

NormGainStageMatch normGainStageMatch(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                                      bool* readable, const NativeOperation* guard) {
    if (readable != nullptr) {
        *readable = false;
    }
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api);
    if (getConfig == nullptr || reaperapi::fetch<reaperapi::TrackFX_GetFXName>(api) == nullptr ||
        track == nullptr || fx < 0) {
        return {};
    }
    std::vector<char> ident(kIdentBuffer, '\0');
    std::string identText;
    if (getConfig(track, fx, "fx_ident", ident.data(), static_cast<int>(ident.size()))) {
        ident.back() = '\0';
        identText = ident.data();
    }
    // The project can have moved during the call above, so the track is not handed to REAPER
    // again; readable stays false, which tells this from a certain no.
    if (guard != nullptr && !guard->current()) {
        return {};
    }
    const std::string file = normalizedFxIdentBasename(identText);
    // The name costs a second REAPER call, so it is skipped once the file name settles the match.
    const std::string name = identText.empty() || (file != "tonvik_norm_gain.jsfx" &&
                                                   file != "tonvik_norm_gain_static.jsfx")
                                 ? readFxName(api, track, fx)
                                 : std::string();
    if (readable != nullptr) {
        *readable = !identText.empty() || !name.empty();
    }
    if (file == "tonvik_norm_gain.jsfx" || file == "tonvik_norm_gain_static.jsfx") {
        return {true, false};
    }
    if (asciiLower(name).find("tonvik norm gain") != std::string::npos) {
        return {true, true};
    }
    return {};
}

bool isResolvedOrdinaryNormGainFxTarget(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                                        HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const bool match = normGainStageMatch(api, track, fx, nullptr, &operation).matched;
    // The name is read after the match's last look at the guard, so the guard is asked once more.
    return operation.current() && match;
}

} // namespace tonvik
