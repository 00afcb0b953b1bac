/*
 * Changes preset files by way of hidden names beside them, so that a file is taken out first,
 * proved by its fingerprint and only then deleted. A replacement goes from a part name to a swap
 * name and is exchanged with the destination, or placed after the destination was moved aside.
 * Moves and removals work alike: rename, read, compare, undo on a mismatch. A hidden file that
 * cannot go back is handed to settleHiddenFile, which judges it by the role and hashes in its
 * name, so these must fit what the file holds.
 */
#include "presets/FxPresetLibraryFiles.h"

#include "presets/FxPresetFingerprint.h"
#include "presets/FxPresetLibrarySweep.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tonvik::presetfiles {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

// A failed removal is not reported: a hidden name left behind still carries the role and hashes by
// which it can be settled later.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
    afterChangeStep();
}

// A rename that may take another entry's place, as a step of a change.
void renameStep(const fs::path& from, const fs::path& to, std::error_code& error) {
    // The result is kept in error and not in errno, so the seam called next cannot disturb it.
    fs::rename(from, to, error);
    afterChangeStep();
}

// Closes the descriptor it holds when it goes out of scope.
class OpenFile {
  public:
    // Takes over the descriptor. A negative one, as a failed open returns, is held but not closed.
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same number a second time, when it may already belong to another
    // file.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads until the end of the file or until more than the limit has been read.
FileRead readBounded(int fd, std::size_t expectedSize, std::size_t limit) {
    FileRead result{FileReadStatus::read, {}};
    std::string& bytes = result.bytes;
    // One byte more than expected, so that a file that grew is seen at once.
    bytes.resize(std::min(expectedSize, limit) + 1);
    std::size_t filled = 0;
    for (;;) {
        // With an expected size of 100 the buffer has 101 bytes. A file still that long fills 100,
        // and the next read returns 0 and ends the loop; one that grew fills all 101 and comes
        // here.
        if (filled == bytes.size()) {
            // The buffer is never larger than the limit and one byte. With a limit of 10, an
            // eleventh byte gives tooLarge, while a file of exactly 10 bytes passes.
            if (filled > limit) {
                return {FileReadStatus::tooLarge, {}};
            }
            bytes.resize(std::min(filled + kReadChunkBytes, limit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // A signal broke the read off before it delivered anything, so the same read is repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {FileReadStatus::readFailed, {}};
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Cuts off the unused tail, also where the file shrank after its size was taken.
    bytes.resize(filled);
    return result;
}

// unsupported is kept apart from failed because it alone leads replaceListedFile to the way by
// moving aside.
enum class Exchange { done, unsupported, vanished, failed };

// Swaps two entries in one step, so that each name always holds one or the other.
Exchange exchange(const fs::path& first, const fs::path& second) {
#ifdef __APPLE__
    const int result = ::renamex_np(first.c_str(), second.c_str(), RENAME_SWAP);
#else
    const int result =
        ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
#endif
    // The seam may run code that sets errno, so the value is saved around it for the tests below.
    const int failure = errno;
    afterChangeStep();
    errno = failure;
    if (result == 0) {
        return Exchange::done;
    }
    if (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS) {
        return Exchange::unsupported;
    }
    return errno == ENOENT ? Exchange::vanished : Exchange::failed;
}

// Reads the file afresh. One that is missing, too large or unreadable counts as not the listed
// one, so the callers try to put it back instead of deleting it.
bool holdsListed(const fs::path& path, const FxPresetFingerprint& listed) {
    const FileRead file = readFile(path);
    return file.status == FileReadStatus::read && fingerprintPresetBytes(file.bytes) == listed;
}

// A file of ours that did not go where it should goes back under its name, or else is
// settled as a killed writer's would be, so that nothing hidden is left.
void putBackOrSettle(const fs::path& hidden, const fs::path& path) {
    // A taken name and a failed move are treated alike. For example, an aside file with the listed
    // bytes is removed by the settling when another file has filled its place.
    if (moveWithoutReplacing(hidden, path) != NewFileOutcome::created) {
        settleHiddenFile(hidden);
    }
}

// The complete new bytes under a swap name, by way of a part name while they are written, so
// that a kill during the write never leaves a file that could be taken for a listed one.
std::optional<fs::path> writeSwapFile(const fs::path& destination, std::string_view bytes,
                                      std::uint64_t listed, std::uint64_t written) {
    // Settling removes a part file whatever it holds but judges a swap file by its hash.
    // Half-written bytes under a swap name would match neither hash and could end up as a
    // recovered preset.
    const fs::path part = hiddenSibling(destination, HiddenRole::part, listed, written);
    fs::path swap = hiddenSibling(destination, HiddenRole::swap, listed, written);
    std::error_code error;
    // The rename runs only after a complete write, and the comma then tests its error. After
    // either failure the bytes are still under the part name, so that is the one to remove.
    if (!writeNewFile(part, bytes) || (renameStep(part, swap, error), error)) {
        removeQuietly(part);
        return std::nullopt;
    }
    return swap;
}

// After the exchange: the destination holds the new bytes and the swap name what it held.
ListedFileOutcome settleExchange(const fs::path& destination, const fs::path& swap,
                                 const FxPresetFingerprint& listed) {
    // A check before the exchange would leave a gap in which another writer could change the
    // destination. Here the file that came out is already under the hidden name.
    if (holdsListed(swap, listed)) {
        removeQuietly(swap);
        return ListedFileOutcome::done;
    }
    // Another writer's file was there: it goes back, and the new bytes come out again.
    exchange(swap, destination);
    // If the exchange back worked, the swap name holds the new bytes, whose hash is the written
    // one, and they are removed. If it did not, the other writer's file is still there and is
    // settled by its own bytes.
    settleHiddenFile(swap);
    return ListedFileOutcome::changed;
}

ListedFileOutcome replaceMovingAside(const fs::path& destination, const fs::path& swap,
                                     const FxPresetFingerprint& listed, std::uint64_t written) {
    const fs::path aside = hiddenSibling(destination, HiddenRole::aside, listed.hash, written);
    std::error_code error;
    // From here until a move back or the placing of the new file, the destination is empty. The
    // aside name tells a later settling where the file belongs.
    renameStep(destination, aside, error);
    if (error) {
        removeQuietly(swap);
        return error == std::errc::no_such_file_or_directory ? ListedFileOutcome::vanished
                                                             : ListedFileOutcome::failed;
    }
    // Proved before the new bytes are placed, while the old name is still free for another
    // writer's file to go back to.
    if (!holdsListed(aside, listed)) {
        putBackOrSettle(aside, destination);
        removeQuietly(swap);
        return ListedFileOutcome::changed;
    }
    switch (moveWithoutReplacing(swap, destination)) {
    case NewFileOutcome::created:
        // The old version goes only now that the new one stands; until then it was what a failure
        // would bring back.
        removeQuietly(aside);
        return ListedFileOutcome::done;
    case NewFileOutcome::nameTaken:
        // Another writer put its version there after the move: it stands, as it would had it
        // come a moment later, and what it replaced goes.
        removeQuietly(swap);
        removeQuietly(aside);
        return ListedFileOutcome::changed;
    case NewFileOutcome::failed:
        break;
    }
    removeQuietly(swap);
    putBackOrSettle(aside, destination);
    return ListedFileOutcome::failed;
}

// The tests' seams.
std::function<void(const fs::path&)>& readSeam() {
    // Made on first use and shared by the whole process; empty until a ReadSeam fills it.
    static std::function<void(const fs::path&)> seam;
    return seam;
}

std::function<void()>& changeSeam() {
    static std::function<void()> seam;
    return seam;
}

} // namespace

FileRead readFile(const fs::path& path, std::uintmax_t limit) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status{};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {FileReadStatus::unreadable, {}};
    }
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    // A first check that spares the reading; readBounded applies the limit again, since the file
    // may grow after this.
    if (size > limit) {
        return {FileReadStatus::tooLarge, {}};
    }
    // The buffer can reach the limit and one byte, so running out of memory is reported as a
    // failure of this one file and not thrown at the caller.
    try {
        return readBounded(file.get(), static_cast<std::size_t>(size),
                           static_cast<std::size_t>(limit));
    } catch (const std::bad_alloc&) {
        return {FileReadStatus::readFailed, {}};
    }
}

bool writeNewFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Opening alone already leaves an empty or truncated file, so it counts as a step of its own.
    afterChangeStep();
    if (!out.is_open()) {
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An error such as a full disk may show only when the stream's buffer is written out, so the
    // flush has to come before fail is asked.
    out.flush();
    afterChangeStep();
    return !out.fail();
}

fs::path presetPath(const fs::path& folder, const FxTargetPreset& preset) {
    std::string identity = preset.plugin.fxIdent;
    // Without the line feed, identifier "ab" with name "c" and identifier "a" with name "bc" would
    // share one file.
    identity += '\n';
    identity += preset.name;
    const std::string name = "preset-" + hex16(fingerprintPresetBytes(identity).hash) + ".json";
    return folder / name;
}

fs::path hiddenSibling(const fs::path& path, HiddenRole role, std::uint64_t listedHash,
                       std::uint64_t writtenHash) {
    // Staying in the same folder lets the later steps be plain renames. The sequence number makes
    // the names of two calls differ even for equal arguments.
    return path.parent_path() / hiddenFileText(newHiddenFileName(path.filename().string(), role,
                                                                 listedHash, writtenHash));
}

NewFileOutcome moveWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifdef __APPLE__
    const int renamed = ::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL);
#else
    const int renamed = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#endif
    const int failure = errno;
    afterChangeStep();
    errno = failure;
    if (renamed == 0) {
        return NewFileOutcome::created;
    }
    if (errno == EEXIST) {
        return NewFileOutcome::nameTaken;
    }
    // Only the errors taken to mean that the operation is missing go on to the hard link.
    if (errno != EINVAL && errno != ENOTSUP && errno != ENOSYS) {
        return NewFileOutcome::failed;
    }
    // A link also refuses a taken name. Until the old name is removed both lead to the same file,
    // so a kill in between leaves one name too many and not a lost file. Folders generally cannot
    // be linked, so moving one ends in failed here.
    const int linked = ::link(from.c_str(), to.c_str());
    const int linkFailure = errno;
    afterChangeStep();
    if (linked != 0) {
        return linkFailure == EEXIST ? NewFileOutcome::nameTaken : NewFileOutcome::failed;
    }
    removeQuietly(from);
    return NewFileOutcome::created;
}

ListedFileOutcome replaceListedFile(const fs::path& destination, std::string_view bytes,
                                    const FxPresetFingerprint& listed) {
    // Hashed first because the hidden names carry it: settling recognises new bytes that were
    // never placed by this value.
    const std::uint64_t written = fingerprintPresetBytes(bytes).hash;
    const std::optional<fs::path> swap = writeSwapFile(destination, bytes, listed.hash, written);
    if (!swap) {
        return ListedFileOutcome::failed;
    }
    switch (exchange(*swap, destination)) {
    case Exchange::done:
        return settleExchange(destination, *swap, listed);
    case Exchange::unsupported:
        return replaceMovingAside(destination, *swap, listed, written);
    case Exchange::vanished:
        removeQuietly(*swap);
        return ListedFileOutcome::vanished;
    case Exchange::failed:
        break;
    }
    // A refused exchange left the destination as it was, so removing the swap file undoes the
    // whole call.
    removeQuietly(*swap);
    return ListedFileOutcome::failed;
}

ListedFileOutcome moveListedFile(const fs::path& from, const fs::path& to,
                                 const FxPresetFingerprint& listed) {
    switch (moveWithoutReplacing(from, to)) {
    case NewFileOutcome::created:
        break;
    case NewFileOutcome::nameTaken:
        return ListedFileOutcome::nameTaken;
    case NewFileOutcome::failed:
        std::error_code error;
        // The move gives no reason for its failure, so the source is looked for afterwards. If
        // even that cannot be told, the answer is failed, not vanished.
        return fs::exists(from, error) || error ? ListedFileOutcome::failed
                                                : ListedFileOutcome::vanished;
    }
    if (holdsListed(to, listed)) {
        return ListedFileOutcome::done;
    }
    // This move refuses a taken name too: if something has appeared at the old name, it stays
    // there and the moved file remains under the new one.
    moveWithoutReplacing(to, from);
    return ListedFileOutcome::changed;
}

ListedFileOutcome removeListedFile(const fs::path& path, const FxPresetFingerprint& listed) {
    // A removal writes nothing, hence the 0. The listed hash lets settling finish the deletion
    // after a kill, although the file's place is then empty.
    const fs::path drop = hiddenSibling(path, HiddenRole::drop, listed.hash, 0);
    std::error_code error;
    renameStep(path, drop, error);
    if (error) {
        return error == std::errc::no_such_file_or_directory ? ListedFileOutcome::vanished
                                                             : ListedFileOutcome::failed;
    }
    if (!holdsListed(drop, listed)) {
        putBackOrSettle(drop, path);
        return ListedFileOutcome::changed;
    }
    // The result matters here, unlike in removeQuietly: a file that could not be deleted goes
    // back, and the caller hears of the failure.
    const bool removed = fs::remove(drop, error);
    afterChangeStep();
    if (!removed || error) {
        putBackOrSettle(drop, path);
        return ListedFileOutcome::failed;
    }
    return ListedFileOutcome::done;
}

NewFileOutcome createNewFile(const fs::path& destination, std::string_view bytes) {
    const fs::path part =
        hiddenSibling(destination, HiddenRole::part, 0, fingerprintPresetBytes(bytes).hash);
    if (!writeNewFile(part, bytes)) {
        removeQuietly(part);
        return NewFileOutcome::failed;
    }
    const NewFileOutcome outcome = moveWithoutReplacing(part, destination);
    // After a successful move the part name is already gone; in the other cases the bytes are
    // still under it.
    if (outcome != NewFileOutcome::created) {
        removeQuietly(part);
    }
    return outcome;
}

NewFileOutcome createNewFileAndFolder(const fs::path& destination, std::string_view bytes) {
    const fs::path folder = destination.parent_path();
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return createNewFile(destination, bytes);
    }
    // Beside the folder and not in it, because the folder's own name must stay free until the
    // rename.
    const fs::path staging =
        hiddenSibling(folder, HiddenRole::folder, 0, fingerprintPresetBytes(bytes).hash);
    const bool made = fs::create_directory(staging, error);
    afterChangeStep();
    // create_directory returns false without an error for a folder that already exists. Both are
    // tested, so the remove_all calls below meet only a folder made by this call.
    if (!made || error) {
        return NewFileOutcome::failed;
    }
    if (createNewFile(staging / destination.filename(), bytes) != NewFileOutcome::created) {
        fs::remove_all(staging, error);
        return NewFileOutcome::failed;
    }
    // An ordinary rename could take the place of an empty folder; this one reports the name as
    // taken.
    const NewFileOutcome placed = moveWithoutReplacing(staging, folder);
    if (placed == NewFileOutcome::created) {
        return placed;
    }
    fs::remove_all(staging, error);
    // Another writer made the folder meanwhile, or the system moves no folder without
    // replacing: the file goes into the folder as it stands.
    if (placed == NewFileOutcome::failed) {
        // The error is not looked at: if the folder is still missing, createNewFile cannot write
        // its part file and returns failed.
        fs::create_directory(folder, error);
    }
    return createNewFile(destination, bytes);
}

ReadSeam::ReadSeam(std::function<void(const fs::path&)> beforeRead) {
    // There is one slot, and the destructor empties it without restoring an earlier callback, so a
    // nested seam would end the outer one too.
    readSeam() = std::move(beforeRead);
}

ReadSeam::~ReadSeam() {
    readSeam() = nullptr;
}

void beforeListedRead(const fs::path& path) {
    // Calling an empty std::function throws, so an unset seam has to be skipped.
    if (readSeam()) {
        readSeam()(path);
    }
}

ChangeSeam::ChangeSeam(std::function<void()> afterChange) {
    changeSeam() = std::move(afterChange);
}

ChangeSeam::~ChangeSeam() {
    changeSeam() = nullptr;
}

void afterChangeStep() {
    // The step before has finished, successfully or not, so the callback sees the folder as a kill
    // at this point would leave it.
    if (changeSeam()) {
        changeSeam()();
    }
}

} // namespace tonvik::presetfiles
