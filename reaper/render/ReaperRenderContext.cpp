/*
 * Parses chunk text, compares times and reads files, keeping no state between calls. The overlap
 * test decides whether an item counts, the chunk parser pulls out the paths it names, and
 * hashMediaFile turns a file into a stamp and a hash. That stamp is what a later check compares
 * with, so an unchanged file need not be read again.
 */
#include "reaper/render/ReaperRenderContext.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace tonvik {

namespace {

constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr std::size_t kMediaReadBlock = std::size_t{64} * 1024;

// The result is a view into the line itself, not a copy, and quotedPath needs that to find where
// the word ends.
std::string_view firstWord(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        return {};
    }
    line.remove_prefix(start);
    return line.substr(0, line.find_first_of(" \t\r"));
}

// The quoted text after the line's first word: quoted by a backquote or an apostrophe when
// one comes first, else by double quotes; nothing inside is an escape.
std::optional<std::string> quotedPath(std::string_view line) {
    // The line must hold a word, as the pointer subtraction below has no meaning for a blank one;
    // the caller passes only lines that start with FILE.
    const std::string_view word = firstWord(line);
    std::string_view rest =
        line.substr(static_cast<std::size_t>(word.data() - line.data()) + word.size());
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    rest.remove_prefix(start);
    const char quote = rest.front() == '`' || rest.front() == '\'' ? rest.front() : '"';
    if (rest.front() != quote) {
        return std::nullopt;
    }
    // An end of 1 means the closing quote follows the opening one at once, so an empty path is
    // refused too.
    const std::size_t end = rest.find(quote, 1);
    if (end == std::string_view::npos || end == 1) {
        return std::nullopt;
    }
    return std::string(rest.substr(1, end - 1));
}

} // namespace

bool mediaItemOverlapsListenWindow(double position, double length,
                                   const ResolvedListenWindow& window, double sampleRate) {
    if (!std::isfinite(position) || !std::isfinite(length) || length <= 0.0 ||
        !std::isfinite(sampleRate) || sampleRate <= 0.0) {
        return false;
    }
    // An item from 9 to 12 s against a window from 10 to 20 s gives 12 - 10 = 2; the result is
    // negative when the two do not meet.
    const double overlap =
        std::min(window.end, position + length) - std::max(window.start, position);
    const double magnitude = std::max({std::fabs(position), 1.0, std::fabs(window.end)});
    // The first part grows with the times, as doubles get coarser further along the timeline. At
    // 48000 Hz the four samples are about 0.000083 s, far above the rounding part of about 1.8e-13
    // at 100 s.
    const double tolerance = magnitude * std::ldexp(1.0, -49) + 4.0 / sampleRate;
    return overlap > tolerance;
}

std::optional<std::vector<std::string>> itemMediaFilePaths(std::string_view itemChunk) {
    std::vector<std::string> tags;
    std::vector<std::string> paths;
    while (!itemChunk.empty()) {
        const std::size_t end = itemChunk.find('\n');
        const std::string_view line = itemChunk.substr(0, end);
        itemChunk.remove_prefix(end == std::string_view::npos ? itemChunk.size() : end + 1);
        const std::string_view word = firstWord(line);
        // The tags form a stack of the blocks now open, so a FILE line counts at any depth below a
        // SOURCE block.
        if (word.starts_with('<')) {
            tags.emplace_back(word);
        } else if (word == ">") {
            if (!tags.empty()) {
                tags.pop_back();
            }
        } else if (word == "FILE" && std::find(tags.begin(), tags.end(), "<SOURCE") != tags.end()) {
            std::optional<std::string> path = quotedPath(line);
            if (!path) {
                return std::nullopt;
            }
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

// The hash so far is passed in and handed back, so a file hashed block by block gives the same
// value as in one piece.
std::uint64_t mediaContentHash(std::uint64_t hash, std::string_view bytes) {
    for (const char byte : bytes) {
        // Without the cast, bytes from 0x80 up could be sign-extended and change the upper bits as
        // well.
        hash ^= static_cast<unsigned char>(byte);
        hash *= kFnvPrime;
    }
    return hash;
}

std::optional<MediaFileStamp> mediaFileStamp(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::file_time_type lastWrite = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return MediaFileStamp{static_cast<std::uint64_t>(size), lastWrite};
}

std::optional<HashedMediaFile> hashMediaFile(const std::filesystem::path& path) {
    const std::optional<MediaFileStamp> before = mediaFileStamp(path);
    if (!before) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::vector<char> block(kMediaReadBlock);
    std::uint64_t hash = kMediaContentHashStart;
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read is often short and ends the loop, but gcount still tells how many bytes it
        // got, so they are hashed too.
        hash = mediaContentHash(
            hash, std::string_view(block.data(), static_cast<std::size_t>(file.gcount())));
    }
    if (!file.eof() || file.bad()) {
        return std::nullopt;
    }
    if (mediaFileStamp(path) != before) {
        return std::nullopt;
    }
    return HashedMediaFile{*before, hash};
}

bool mediaFilesUnchanged(const std::map<std::string, MediaFileStamp>& media) {
    return std::all_of(media.begin(), media.end(), [](const auto& file) {
        // A file that is gone has no stamp, which never equals a recorded one, so it counts as
        // changed.
        return mediaFileStamp(file.first) == std::optional(file.second);
    });
}

} // namespace tonvik
