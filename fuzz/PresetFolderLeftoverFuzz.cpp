// Feeds arbitrary bytes to what the preset library reads of a folder beyond its presets: the
// names of hidden files (which any program may place there) and the lenient reading of a
// damaged preset's name. A parsed name must write back to a name that parses the same, and a
// text the strict reader takes must give its name leniently as well.
#include "presets/FxPresetFileFault.h"
#include "presets/FxPresetHiddenFile.h"
#include "presets/FxTargetPresetJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tonvik::presetfiles::HiddenFileName;

bool sameName(const HiddenFileName& a, const HiddenFileName& b) {
    return a.place == b.place && a.role == b.role && a.listed == b.listed &&
           a.written == b.written && a.writer == b.writer && a.sequence == b.sequence;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<HiddenFileName> name = tonvik::presetfiles::parseHiddenFileName(text)) {
        const std::optional<HiddenFileName> again =
            tonvik::presetfiles::parseHiddenFileName(tonvik::presetfiles::hiddenFileText(*name));
        if (!again || !sameName(*again, *name)) {
            std::abort();
        }
    }
    tonvik::presetfiles::parseOldHiddenFileName(text);

    const std::optional<std::string> lenient = tonvik::presetNameIn(text);
    std::string error;
    bool migrated = false;
    const std::optional<tonvik::FxTargetPreset> preset =
        tonvik::deserializeFxTargetPresetJson(text, error, migrated);
    if (preset && text.find('\\') == std::string_view::npos &&
        lenient != std::optional<std::string>(preset->name)) {
        std::abort();
    }
    return 0;
}
