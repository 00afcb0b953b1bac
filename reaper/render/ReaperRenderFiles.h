#pragma once

// Where the probe's renders lie and how they are named and found.

#include "reaper/ReaperExtensionApi.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

inline constexpr const char* kProbeRenderFolderName = "TonvikProbeRenders";
inline constexpr const char* kProbeRenderPrefix = "candidate_native_probe_";

// REAPER's resource folder joined with the render folder's name; empty when REAPER gives no
// resource folder. The folder is not created here.
std::filesystem::path probeRenderDir(const reaper_plugin_info_t& api);

// A name no other render of this process has: the prefix, the label, the system clock in
// microseconds and a process-wide counter.
std::string renderPattern(const std::string& label);

// The pattern's ".wav" file directly inside the folder (exact stem and extension); none when
// the folder is missing or holds no such regular file.
std::optional<std::filesystem::path> findRenderedWav(const std::filesystem::path& folder,
                                                     const std::string& pattern);

// The two peak files REAPER may leave beside a render: its full name + ".reapeaks", and its
// name with the extension replaced by ".reapeaks".
std::vector<std::filesystem::path> renderMediaSidecars(const std::filesystem::path& render);

// A render or its peak file: the prefix, and the extension ".wav" or ".reapeaks" exactly.
bool isProbeRenderMediaFile(const std::filesystem::path& path);

} // namespace tonvik
