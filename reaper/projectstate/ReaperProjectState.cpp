#include "reaper/projectstate/ReaperProjectState.h"

#include "reaper/NativeOperation.h"

#include <algorithm>
#include <vector>

namespace tonvik {

namespace {

constexpr std::size_t kLastBuffer = std::size_t{1} << 30;

} // namespace

ProjectExtStateRead readProjectExtState(const reaper_plugin_info_t& api, ReaProject* project,
                                        const char* key, std::size_t firstBuffer) {
    const auto get = reaperapi::fetch<reaperapi::GetProjExtState>(api);
    if (get == nullptr) {
        return {ProjectExtStateRead::Status::unreadable, {}};
    }
    std::vector<char> buffer(std::max<std::size_t>(firstBuffer, 2), '\0');
    for (;;) {
        const int result =
            get(project, kExtensionSection, key, buffer.data(), static_cast<int>(buffer.size()));
        if (result <= 0 || buffer.front() == '\0') {
            return {};
        }
        // A full buffer may hold a cut text.
        if (buffer[buffer.size() - 2] == '\0') {
            buffer.back() = '\0';
            return {ProjectExtStateRead::Status::present, std::string(buffer.data())};
        }
        if (buffer.size() >= kLastBuffer) {
            return {ProjectExtStateRead::Status::unreadable, {}};
        }
        // The text is read again whole, so the smaller buffer goes before the larger comes.
        const std::size_t larger = buffer.size() * 2;
        buffer = std::vector<char>();
        buffer.resize(larger, '\0');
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
