#include "presets/FxPresetLibraryFiles.h"

#include "presets/FxPresetFingerprint.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <new>
#include <system_error>

namespace tonvik::presetfiles {

namespace fs = std::filesystem;

namespace {

// Taken once per temporary name, so that two names of one clock tick still differ.
std::atomic<std::uint64_t> sequence{0};

constexpr std::size_t kReadChunkBytes = 64 * 1024;

template <typename Integer> void appendDecimal(std::string& out, Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Reads until the end of the file or until more than the limit has been read.
FileRead readBounded(std::ifstream& in, std::size_t expectedSize, std::size_t limit) {
    FileRead result{FileReadStatus::read, {}};
    std::string& bytes = result.bytes;
    // One byte more than expected, so that a file that grew is seen at once.
    std::size_t want = expectedSize + 1;
    for (;;) {
        const std::size_t start = bytes.size();
        bytes.resize(std::min<std::size_t>(start + want, limit + 1));
        in.read(bytes.data() + start, static_cast<std::streamsize>(bytes.size() - start));
        bytes.resize(start + static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) {
            return {FileReadStatus::tooLarge, {}};
        }
        if (!in) {
            break;
        }
        want = kReadChunkBytes;
    }
    if (in.bad()) {
        return {FileReadStatus::unreadable, {}};
    }
    return result;
}

} // namespace

FileRead readFile(const fs::path& path, std::uintmax_t limit) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        return {FileReadStatus::unreadable, {}};
    }
    if (size > limit) {
        return {FileReadStatus::tooLarge, {}};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return {FileReadStatus::unreadable, {}};
    }
    try {
        return readBounded(in, static_cast<std::size_t>(size), static_cast<std::size_t>(limit));
    } catch (const std::bad_alloc&) {
        return {FileReadStatus::unreadable, {}};
    }
}

bool writeNewFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return !out.fail();
}

fs::path presetPath(const fs::path& folder, const FxTargetPreset& preset) {
    std::string identity = preset.plugin.fxIdent;
    identity += '\n';
    identity += preset.name;
    char digits[16];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, fingerprintPresetBytes(identity).hash, 16)
            .ptr;
    std::string name = "preset-";
    name.append(static_cast<std::size_t>(digits + sizeof digits - end), '0');
    name.append(digits, end);
    name += ".json";
    return folder / name;
}

fs::path temporarySibling(const fs::path& path, std::string_view tag) {
    std::string name = path.filename().string();
    name += '.';
    name += tag;
    name += '.';
    appendDecimal(name, std::chrono::steady_clock::now().time_since_epoch().count());
    name += '.';
    appendDecimal(name, sequence.fetch_add(1));
    return path.parent_path() / name;
}

bool replacePreservingOld(const fs::path& destination, std::string_view bytes) {
    const fs::path temporary = temporarySibling(destination, "tmp");
    if (!writeNewFile(temporary, bytes)) {
        removeQuietly(temporary);
        return false;
    }
    std::error_code error;
    if (!fs::exists(destination, error)) {
        fs::rename(temporary, destination, error);
        if (error) {
            removeQuietly(temporary);
            return false;
        }
        return true;
    }
    const fs::path backup = temporarySibling(destination, "bak");
    fs::rename(destination, backup, error);
    if (error) {
        removeQuietly(temporary);
        return false;
    }
    fs::rename(temporary, destination, error);
    if (error) {
        std::error_code ignored;
        fs::rename(backup, destination, ignored);
        removeQuietly(temporary);
        return false;
    }
    removeQuietly(backup);
    return true;
}

NewFileOutcome createNewFile(const fs::path& destination, std::string_view bytes) {
    const fs::path temporary = temporarySibling(destination, "tmp");
    if (!writeNewFile(temporary, bytes)) {
        removeQuietly(temporary);
        return NewFileOutcome::failed;
    }
    std::error_code error;
    fs::create_hard_link(temporary, destination, error);
    removeQuietly(temporary);
    if (!error) {
        return NewFileOutcome::created;
    }
    return error == std::errc::file_exists ? NewFileOutcome::nameTaken : NewFileOutcome::failed;
}

} // namespace tonvik::presetfiles
