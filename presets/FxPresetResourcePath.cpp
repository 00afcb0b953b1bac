/*
 * Joins two UTF-8 strings into one path, going through char8_t so the platform's narrow encoding
 * plays no part.
 */
#include "presets/FxPresetResourcePath.h"

namespace tonvik {

std::filesystem::path resourceSubpath(const std::string& resourcePath, std::string_view relative) {
    const auto utf8 = [](std::string_view text) {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    };
    return utf8(resourcePath) / utf8(relative);
}

} // namespace tonvik
