/*
 * Tells whether an FX on a track or a take is a Norm Gain stage, and which kind. The file name in
 * the FX's "fx_ident" decides first; the display name is asked for only when the file does not
 * match. Tracks and takes share the same templates, handed the REAPER functions of their kind. The
 * variant, unlike the match, goes by the file alone.
 */
#include "reaper/normgain/ReaperNormGainRecognition.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperObjectReaders.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tonvik {

namespace {

constexpr std::size_t kIdentBuffer = 4096;
constexpr std::size_t kNameBuffer = 256;
// Both names must stay in lower case, as they are compared with a lower-cased file name.
constexpr std::string_view kLegacyFile = "tonvik_norm_gain.jsfx";
constexpr std::string_view kStaticFile = "tonvik_norm_gain_static.jsfx";

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    // Only A to Z change, whatever the locale; the bytes of a UTF-8 name pass through untouched.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// The track and take functions differ only in the type of their first argument.
template <typename Object>
using NamedConfigGetter = reaperapi::HostFunction<bool (*)(Object*, int, const char*, char*, int)>;
template <typename Object>
using NameGetter = reaperapi::HostFunction<bool (*)(Object*, int, char*, int)>;

// The FX's "fx_ident"; empty when REAPER cannot say.
template <typename Object>
std::string fxIdent(NamedConfigGetter<Object> getConfig, Object* object, int fx) {
    // Asked at every lookup of an FX target: the buffer is not cleared, only ended.
    std::array<char, kIdentBuffer> ident;
    ident.front() = '\0';
    if (!getConfig(object, fx, "fx_ident", ident.data(), static_cast<int>(ident.size()))) {
        return {};
    }
    // Ends the text inside the buffer even if REAPER filled it to the last byte.
    ident.back() = '\0';
    return ident.data();
}

template <typename Object>
std::string displayName(NameGetter<Object> getName, Object* object, int fx) {
    std::vector<char> name(kNameBuffer, '\0');
    if (!getName(object, fx, name.data(), static_cast<int>(name.size()))) {
        return {};
    }
    return nameBufferText(name.data(), name.size());
}

bool isNormGainFile(std::string_view file) {
    return file == kLegacyFile || file == kStaticFile;
}

template <typename Object>
NormGainStageMatch matchNormGain(NamedConfigGetter<Object> getConfig, NameGetter<Object> getName,
                                 Object* object, int fx, bool* readable,
                                 const NativeOperation* guard) {
    // False until something was read, so that a caller can tell an FX that is no stage from one
    // REAPER gave neither an ident nor a name for.
    if (readable != nullptr) {
        *readable = false;
    }
    if (getConfig == nullptr || getName == nullptr || object == nullptr || fx < 0) {
        return {};
    }
    const std::string ident = fxIdent(getConfig, object, fx);
    // Asked between the two host calls, so that the object is not handed to REAPER again once the
    // operation is no longer current.
    if (guard != nullptr && !guard->current()) {
        return {};
    }
    const bool byFile = isNormGainFile(normalizedFxIdentBasename(ident));
    const std::string name = byFile ? std::string() : displayName(getName, object, fx);
    if (readable != nullptr) {
        *readable = !ident.empty() || !name.empty();
    }
    if (byFile) {
        return {true, false};
    }
    // Found anywhere in the name and in any case, so "JS: Tonvik Norm Gain" matches. The second
    // flag marks a match that rests on the name alone, which any other FX could bear.
    if (asciiLower(name).find("tonvik norm gain") != std::string::npos) {
        return {true, true};
    }
    return {};
}

} // namespace

std::string normalizedFxIdentBasename(std::string_view path) {
    // Either separator counts: "Tonvik/Tonvik_Norm_Gain.jsfx" becomes "tonvik_norm_gain.jsfx". A
    // path ending in a separator gives an empty name, which matches no stage.
    const std::size_t slash = path.find_last_of("/\\");
    return asciiLower(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Without a guard the check between the two host calls is skipped. A REAPER function that is not
// there makes the result no match, with readable false.
NormGainStageMatch normGainStageMatch(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                                      bool* readable, const NativeOperation* guard) {
    return matchNormGain<MediaTrack>(reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api),
                                     reaperapi::fetch<reaperapi::TrackFX_GetFXName>(api), track, fx,
                                     readable, guard);
}

NormGainStageMatch takeNormGainStageMatch(const reaper_plugin_info_t& api, MediaItem_Take* take,
                                          int fx, bool* readable, const NativeOperation* guard) {
    return matchNormGain<MediaItem_Take>(
        reaperapi::fetch<reaperapi::TakeFX_GetNamedConfigParm>(api),
        reaperapi::fetch<reaperapi::TakeFX_GetFXName>(api), take, fx, readable, guard);
}

bool isResolvedOrdinaryNormGainFxTarget(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                                        HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const bool match = normGainStageMatch(api, track, fx, nullptr, &operation).matched;
    // Tested after the match, because the name read inside it is not followed by a check of its
    // own.
    return operation.current() && match;
}

NormGainStageVariant normGainStageVariant(const NativeOperation& operation, MediaTrack* track,
                                          int fx) {
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(operation.api());
    if (getConfig == nullptr || track == nullptr || fx < 0) {
        return NormGainStageVariant::none;
    }
    // A stage known only by its display name therefore comes out as none, and so does an FX whose
    // ident cannot be read.
    const std::string file = normalizedFxIdentBasename(fxIdent<MediaTrack>(getConfig, track, fx));
    if (!operation.current()) {
        return NormGainStageVariant::none;
    }
    return file == kStaticFile   ? NormGainStageVariant::staticStage
           : file == kLegacyFile ? NormGainStageVariant::legacy
                                 : NormGainStageVariant::none;
}

} // namespace tonvik
