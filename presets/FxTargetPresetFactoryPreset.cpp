// The factory preset "Tone Finder with LP and HP" for ReaEQ, made from the template the
// installer places under the resource path.

#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxPresetResourcePath.h"
#include "presets/FxTargetPresetController.h"
#include "presets/FxTargetPresetJson.h"

#include <system_error>

namespace tonvik {

namespace {

namespace fs = std::filesystem;

using Status = FxPresetLibraryStatus;

constexpr std::uintmax_t kMaxTemplateBytes = 1024 * 1024;
constexpr std::string_view kTemplateName = "Tone Finder with LP and HP";
constexpr std::string_view kTemplateFxIdent =
    "C:\\Tonvik\\REAPER\\Plugins\\FX\\reaeq.dll<1919247729";
constexpr std::size_t kTemplateMembers = 22;

FxPresetLibraryMutationResult refusal(const char* message) {
    return {Status::invalid, message, std::nullopt};
}

// ReaEQ as the Windows or the macOS plug-in, wherever it is installed.
bool isReaEq(const std::string& fxIdent) {
    const std::size_t separator = fxIdent.find_last_of("/\\");
    if (separator == std::string::npos) {
        return false;
    }
    const std::string_view file = std::string_view(fxIdent).substr(separator + 1);
    return file == "reaeq.dll<1919247729" || file == "reaeq.vst.dylib<1919247729";
}

// Only a file the system says is absent offers nothing; a status the system cannot read
// goes on to the reads, which then report their own failure. (An absent file may come with
// an error code too.)
bool templateMissing(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    return type == fs::file_type::not_found || (!error && type == fs::file_type::none);
}

bool acceptedTemplate(const std::optional<FxTargetPreset>& preset, bool migrated) {
    static const std::vector<ReaEqBandType> bands = {
        ReaEqBandType::highPass, ReaEqBandType::band, ReaEqBandType::band, ReaEqBandType::band,
        ReaEqBandType::band,     ReaEqBandType::band, ReaEqBandType::band, ReaEqBandType::lowPass};
    return preset && !migrated && preset->schemaVersion == 8 && preset->name == kTemplateName &&
           preset->plugin.fxIdent == kTemplateFxIdent &&
           preset->members.size() == kTemplateMembers && preset->processorState &&
           preset->processorState->kind == FxProcessorStateKind::VstChunkProgram &&
           preset->reaEqBandTypes == bands;
}

} // namespace

std::optional<FxPresetLibraryMutationResult>
FxTargetPresetController::materializeFactoryPreset(FxInstanceReference destination) {
    if (destination.location != FxInstanceLocation::track &&
        destination.location != FxInstanceLocation::master) {
        return std::nullopt;
    }
    const std::optional<FxPluginIdentity> identity = host_.revalidateFxInstance(destination);
    if (!identity || !isReaEq(identity->fxIdent)) {
        return std::nullopt;
    }
    const std::optional<std::string> resourcePath = host_.userResourcePath();
    if (!resourcePath) {
        return std::nullopt;
    }
    const fs::path templatePath = resourceSubpath(*resourcePath, kFactoryPresetTemplatePath);
    if (templateMissing(templatePath)) {
        return std::nullopt;
    }
    if (loadRecovery_) {
        return refusal("Factory preset unavailable while Load Recovery is active");
    }
    // The size is that of the file opened, never of what stands at the name before or after.
    const presetfiles::FileRead file = presetfiles::readFile(templatePath, kMaxTemplateBytes);
    if (file.status == presetfiles::FileReadStatus::unreadable ||
        file.status == presetfiles::FileReadStatus::tooLarge) {
        return refusal("Factory preset template is unreadable or oversized");
    }
    if (file.status != presetfiles::FileReadStatus::read) {
        return refusal("Factory preset template could not be read");
    }
    std::string parseError;
    bool migrated = false;
    std::optional<FxTargetPreset> preset =
        deserializeFxTargetPresetJson(file.bytes, parseError, migrated);
    if (!acceptedTemplate(preset, migrated)) {
        return refusal("Factory preset template is invalid");
    }
    const std::optional<FxPluginIdentity> again = host_.revalidateFxInstance(destination);
    if (!again || *again != *identity || host_.userResourcePath() != resourcePath) {
        return refusal("Factory preset destination changed");
    }
    preset->plugin = *identity;
    library_.emplace(resourceSubpath(*resourcePath, kFxTargetPresetResourceDirectory));
    FxPresetLibraryMutationResult result = library_->addFactoryPreset(*preset);
    lastScan_ = library_->scan();
    return result;
}

} // namespace tonvik
