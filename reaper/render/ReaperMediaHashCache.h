#pragma once

// The content hashes of the media files render contexts name, kept while a file's path, size
// and modification time stay as they were when it was hashed: a file is read whole again only
// once it changed, the same guarantee the cache of render contexts relies on.

#include "reaper/render/ReaperRenderContext.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tonvik {

class MediaHashCache {
  public:
    // The file's hash and what was seen of it; read whole only when the size or the time
    // differs from the last hash of that path. None when the file cannot be read (its entry
    // is then forgotten).
    std::optional<HashedMediaFile> hash(const std::filesystem::path& path);

    // Files read whole so far.
    std::uint64_t filesHashed() const { return filesHashed_; }

  private:
    std::map<std::string, HashedMediaFile> files_; // by path
    std::uint64_t filesHashed_ = 0;
};

} // namespace tonvik
