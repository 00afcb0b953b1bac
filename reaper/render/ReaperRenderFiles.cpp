/*
 * Names a probe render, finds it again by that name and tells which files belong to it. The prefix
 * and extensions tie the functions together: a file named by renderPattern is recognised by
 * isProbeRenderMediaFile, and so are its two peak files.
 */
#include "reaper/render/ReaperRenderFiles.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tonvik {

std::filesystem::path probeRenderDir(const reaper_plugin_info_t& api) {
    const auto getResourcePath = reaperapi::fetch<reaperapi::GetResourcePath>(api);
    const char* resource = getResourcePath == nullptr ? nullptr : getResourcePath();
    if (resource == nullptr || *resource == '\0') {
        return {};
    }
    return std::filesystem::path(resource) / kProbeRenderFolderName;
}

std::string renderPattern(const std::string& label) {
    // Keeps names apart when two calls fall in the same microsecond or the clock is set back;
    // atomic, so that threads never draw the same number.
    static std::atomic<std::uint64_t> counter{0};
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return kProbeRenderPrefix + label + "_" + std::to_string(static_cast<std::int64_t>(now)) + "_" +
           std::to_string(counter.fetch_add(1));
}

std::optional<std::filesystem::path> findRenderedWav(const std::filesystem::path& folder,
                                                     const std::string& pattern) {
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    std::filesystem::directory_iterator entries(folder, error);
    // When the folder cannot be opened, a default iterator, which equals the end, makes the loop
    // run zero times.
    for (const std::filesystem::directory_entry& entry :
         error ? std::filesystem::directory_iterator() : entries) {
        const std::filesystem::path& path = entry.path();
        if (entry.is_regular_file(error) && path.extension() == ".wav" && path.stem() == pattern) {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> renderMediaSidecars(const std::filesystem::path& render) {
    std::filesystem::path appended = render;
    // Appends to the file name without a separator: "a.wav" gives "a.wav.reapeaks" here and
    // "a.reapeaks" below.
    appended += ".reapeaks";
    std::filesystem::path replaced = render;
    replaced.replace_extension(".reapeaks");
    return {appended, replaced};
}

bool isProbeRenderMediaFile(const std::filesystem::path& path) {
    const std::filesystem::path extension = path.extension();
    // Case counts: ".WAV" does not match.
    return path.filename().string().starts_with(kProbeRenderPrefix) &&
           (extension == ".wav" || extension == ".reapeaks");
}

} // namespace tonvik
