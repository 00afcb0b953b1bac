#include "reaper/projectstate/ReaperProjectState.h"

#include "reaper/NativeOperation.h"

#include <algorithm>
#include <array>
#include <memory>

namespace tonvik {

namespace {

constexpr std::size_t kLastBuffer = std::size_t{1} << 30;
// Most keys are absent or short: they are read on the stack, and a larger buffer is taken only
// for a text that does not fit.
constexpr std::size_t kStackBuffer = 1024;

// One read into the buffer, which is not cleared first: only its first byte and the one before
// its last, which REAPER leaves alone for a text that fits, are set beforehand. None when the
// text was cut.
std::optional<ProjectExtStateRead>
readInto(const reaperapi::Fetched<reaperapi::GetProjExtState>& get, ReaProject* project,
         const char* key, char* buffer, std::size_t size) {
    buffer[0] = '\0';
    buffer[size - 2] = '\0';
    const int result = get(project, kExtensionSection, key, buffer, static_cast<int>(size));
    if (result <= 0 || buffer[0] == '\0') {
        return ProjectExtStateRead{};
    }
    if (buffer[size - 2] != '\0') {
        return std::nullopt;
    }
    buffer[size - 1] = '\0';
    return ProjectExtStateRead{ProjectExtStateRead::Status::present, std::string(buffer)};
}

} // namespace

ProjectExtStateRead readProjectExtState(const reaper_plugin_info_t& api, ReaProject* project,
                                        const char* key, std::size_t firstBuffer) {
    const auto get = reaperapi::fetch<reaperapi::GetProjExtState>(api);
    if (get == nullptr) {
        return {ProjectExtStateRead::Status::unreadable, {}};
    }
    std::array<char, kStackBuffer> small;
    if (std::optional<ProjectExtStateRead> read =
            readInto(get, project, key, small.data(), small.size())) {
        return std::move(*read);
    }
    // The text is read again whole, so the smaller buffer goes before the larger comes.
    for (std::size_t size = std::max(firstBuffer, 2 * kStackBuffer);; size *= 2) {
        const std::unique_ptr<char[]> buffer(new char[size]);
        if (std::optional<ProjectExtStateRead> read =
                readInto(get, project, key, buffer.get(), size)) {
            return std::move(*read);
        }
        if (size >= kLastBuffer) {
            return {ProjectExtStateRead::Status::unreadable, {}};
        }
    }
}

std::optional<std::string> loadProjectExtState(const reaper_plugin_info_t& api, const char* key) {
    if (reaperapi::fetch<reaperapi::EnumProjects>(api) == nullptr) {
        return std::nullopt;
    }
    ProjectExtStateRead read = readProjectExtState(api, activeProject(api), key);
    if (read.status != ProjectExtStateRead::Status::present) {
        return std::nullopt;
    }
    return std::move(read.text);
}

} // namespace tonvik
