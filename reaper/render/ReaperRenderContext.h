#pragma once

// The pieces of the render-relevant project context that need no REAPER call: which items a
// render of the Listen window hears, the media files an item chunk names, and the content
// hash and size and time stamp of each file.

#include "model/ListenWindow.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

// True when the item overlaps the window by more than four samples (plus rounding).
bool mediaItemOverlapsListenWindow(double position, double length,
                                   const ResolvedListenWindow& window, double sampleRate);

// The paths of the item chunk's "FILE" lines inside a "<SOURCE" block, in chunk order; none
// when such a line carries no readable quoted path.
std::optional<std::vector<std::string>> itemMediaFilePaths(std::string_view itemChunk);

// 64-bit FNV-1a over the bytes, from our own fixed start value.
inline constexpr std::uint64_t kMediaContentHashStart = 0x5f3c9a1e7b2d4086ULL;
std::uint64_t mediaContentHash(std::uint64_t hash, std::string_view bytes);

struct MediaFileStamp {
    std::uint64_t size = 0;
    std::filesystem::file_time_type lastWrite{};

    bool operator==(const MediaFileStamp&) const = default;
};

struct HashedMediaFile {
    MediaFileStamp stamp;
    std::uint64_t hash = 0;
};

// The file's size and last write time; none when either cannot be read.
std::optional<MediaFileStamp> mediaFileStamp(const std::filesystem::path& path);
// Reads the whole file in 64 KiB blocks; none when it cannot be read to its end or its size
// or time changed meanwhile.
std::optional<HashedMediaFile> hashMediaFile(const std::filesystem::path& path);

// The last render context the adapter built, with what it was built from.
struct RenderContextCache {
    std::string key;
    std::optional<std::string> context;
    std::map<std::string, MediaFileStamp> media; // by path
    // The project and change count the text was taken at, and the count the adapter's own
    // writes to the audition tracks have left since (the same count when there were none).
    std::uint64_t project = 0;
    std::optional<std::uint64_t> changeCount;
    std::optional<std::uint64_t> ownWritesCount;
};

// True when every file still shows the size and time recorded for it.
bool mediaFilesUnchanged(const std::map<std::string, MediaFileStamp>& media);

} // namespace tonvik
