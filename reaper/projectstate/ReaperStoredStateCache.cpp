/*
 * Answers repeated reads of a project's extension state from memory for as long as a key made of
 * project, master track, change count, generation and own-write count stays equal. A read through
 * an adapter first gets that key, drops the texts kept under a different one, and then either
 * finds the text or reads and stores it. An operation without an adapter reads straight from
 * REAPER. Code that writes extension state must raise the shared write counter, so that the next
 * key differs.
 */
#include "reaper/projectstate/ReaperStoredStateCache.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"

namespace tonvik {

namespace {

// The project's key now; none when REAPER cannot tell its change count or the project moved.
std::optional<ReaperStoredStateKey> storedStateKey(const NativeOperation& operation,
                                                   ReaperStoredStateCache& cache) {
    ReaperHostAdapter& reaper = *operation.reaper();
    if (cache.checked && cache.checked->second == reaperapi::callsMade() &&
        cache.checked->first.project == operation.project() &&
        cache.checked->first.generation == reaper.generation &&
        cache.checked->first.ownWrites == storedProjectStateWrites()) {
        return cache.checked->first;
    }
    cache.checked.reset();
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(operation.api());
    if (reaperapi::fetch<reaperapi::GetProjectStateChangeCount>(operation.api()) == nullptr ||
        getMaster == nullptr || operation.project() == nullptr) {
        return std::nullopt;
    }
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current() || master == nullptr) {
        return std::nullopt;
    }
    const int count = readProjectChangeCount(operation);
    if (!operation.current()) {
        return std::nullopt;
    }
    const ReaperStoredStateKey key{operation.project(), master, count, reaper.generation,
                                   storedProjectStateWrites()};
    // If some calls can go uncounted, an equal call count would not prove that nothing happened in
    // between, so the key is then read anew each time.
    if (!reaperapi::uncountedCallsPossible()) {
        cache.checked = std::pair(key, reaperapi::callsMade());
    }
    return key;
}

} // namespace

std::uint64_t& storedProjectStateWrites() {
    static std::uint64_t writes = 0;
    return writes;
}

ProjectExtStateRead readKeptProjectExtState(const NativeOperation& operation, const char* key,
                                            std::size_t firstBuffer) {
    ReaperHostAdapter* reaper = operation.reaper();
    if (reaper == nullptr) {
        return readProjectExtState(operation.api(), operation.project(), key, firstBuffer);
    }
    ReaperStoredStateCache& cache = reaper->storedState();
    const std::optional<ReaperStoredStateKey> now = storedStateKey(operation, cache);
    // A project that moved meanwhile may be closed: it never reaches REAPER again.
    if (!operation.current()) {
        return {ProjectExtStateRead::Status::unreadable, {}};
    }
    // No key now also differs from a kept one: the old texts go, and nothing is stored until a key
    // can be read again.
    if (now != cache.projectKey) {
        cache.projectTexts.clear();
        cache.projectKey = now;
    }
    if (now) {
        if (const auto kept = cache.projectTexts.find(key); kept != cache.projectTexts.end()) {
            return kept->second;
        }
    }
    ProjectExtStateRead read =
        readProjectExtState(operation.api(), operation.project(), key, firstBuffer);
    // An absent answer is kept like a present one; an unreadable one is not, so the next read
    // tries REAPER again.
    if (now && operation.current() && read.status != ProjectExtStateRead::Status::unreadable) {
        cache.projectTexts.emplace(key, read);
    }
    return read;
}

} // namespace tonvik
