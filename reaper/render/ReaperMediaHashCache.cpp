/*
 * Answers a file's content hash from memory while its size and write time match the last reading,
 * and otherwise reads the file again.
 */
#include "reaper/render/ReaperMediaHashCache.h"

namespace tonvik {

std::optional<HashedMediaFile> MediaHashCache::hash(const std::filesystem::path& path) {
    const std::string key = path.string();
    const std::optional<MediaFileStamp> stamp = mediaFileStamp(path);
    const auto known = files_.find(key);
    if (stamp && known != files_.end() && known->second.stamp == *stamp) {
        return known->second;
    }
    // The old entry must go first, since emplace below would not replace it.
    if (known != files_.end()) {
        files_.erase(known);
    }
    if (!stamp) {
        return std::nullopt;
    }
    ++filesHashed_;
    std::optional<HashedMediaFile> hashed = hashMediaFile(path);
    if (hashed) {
        files_.emplace(key, *hashed);
    }
    return hashed;
}

} // namespace tonvik
