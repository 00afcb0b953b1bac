/*
 * Runs each preset operation as a chain of checks ending in one library or host call. A write
 * first asks libraryWriteRefusal(), then calls the library, then refreshes, so the lists held here
 * follow the disk after a failed write too. A load takes two calls: preflightLoad() rereads the
 * file and judges it without loading, and commitLoad() takes that result, rereads the file and
 * applies it. loadRecovery_ ties the parts together: a commit may set it, writes and further
 * commits are refused while it is set, and retryRestore() or acceptCurrentState() clears it on
 * success.
 */
#include "presets/FxTargetPresetController.h"

#include "presets/FxPresetResourcePath.h"
#include "presets/FxPresetSavePreflight.h"

#include <set>
#include <utility>

namespace tonvik {

namespace {

using LibraryStatus = FxPresetLibraryStatus;
using PreflightStatus = FxPresetLoadPreflightStatus;

constexpr const char* kRecoveryActive = "Load Recovery is active";
constexpr const char* kLibraryUnavailable = "preset library unavailable";

FxPresetLibraryMutationResult mutationRefusal(LibraryStatus status, std::string message) {
    return {status, std::move(message), std::nullopt};
}

// The single fault has an empty subject, so joinPreflightFaults() prints its message alone. The
// entry stays unset unless the caller adds it.
FxPresetLoadPreflightResult preflightRefusal(PreflightStatus status, FxPresetLoadScope scope,
                                             const FxInstanceReference& destination,
                                             std::string message) {
    FxPresetLoadPreflightResult result;
    result.status = status;
    result.scope = scope;
    result.destination = destination;
    result.faults.push_back({"", std::move(message)});
    return result;
}

// The listed members in the listed order, or none when an index is out of range or repeats.
std::optional<std::vector<FxTargetPresetMember>>
subsetMembers(const std::vector<FxTargetPresetMember>& members,
              const std::vector<std::size_t>& indices) {
    std::vector<FxTargetPresetMember> chosen;
    std::set<std::size_t> seen;
    for (const std::size_t index : indices) {
        // The range test comes first, and insert() reports false for an index already seen. With
        // three members, {2, 0} gives the third and then the first, while {1, 1} and {3} give
        // none.
        if (index >= members.size() || !seen.insert(index).second) {
            return std::nullopt;
        }
        chosen.push_back(members[index]);
    }
    return chosen;
}

} // namespace

bool FxTargetPresetController::refresh() {
    instances_ = host_.enumerateEligibleFxInstances();
    const std::optional<std::string> resourcePath = host_.userResourcePath();
    if (!resourcePath) {
        // Dropping the library makes the next libraryAvailable() try again, so a path that appears
        // later is picked up without a separate call. The instance list above has been renewed
        // even on this path.
        library_.reset();
        lastScan_ = FxPresetLibraryScan{{}, {{"", "REAPER user resource path is unavailable"}}};
        return false;
    }
    // The library is rebuilt on each refresh, so it follows a resource path that has changed since
    // the last one.
    library_.emplace(resourceSubpath(*resourcePath, kFxTargetPresetResourceDirectory));
    lastScan_ = library_->scan();
    return true;
}

// Refreshes only when no library is held. That refresh also replaces instances_ and lastScan_, so
// references into them must not be kept across this call.
bool FxTargetPresetController::libraryAvailable() {
    return library_ || refresh();
}

std::vector<std::size_t>
FxTargetPresetController::defaultMemberRows(FxInstanceReference instance,
                                            const AdjustTargetList& targets) const {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < targets.targets.size(); ++row) {
        const CapturedTarget& target = targets.targets[row];
        if (!targetBelongsToInstance(target, instance)) {
            continue;
        }
        // A Wet control takes part only where it has a setup and the host exposes it.
        if (target.identity.kind == TargetKind::fxWet &&
            (!target.searchSetup || !host_.getTargetValue(target.identity))) {
            continue;
        }
        // The index counts in the whole target list, not among the matches: if only the first and
        // third targets belong to the instance, the result is {0, 2}.
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::size_t> FxTargetPresetController::compatibleMemberRows(
    FxPresetLibraryEntry entry, FxInstanceReference destination, const AdjustTargetList& targets) {
    std::vector<std::size_t> rows;
    std::string error;
    if (!libraryAvailable()) {
        return rows;
    }
    // The indices returned count in the members of the preset read here. The error text is
    // dropped, so an empty result can mean a failed read as well as no loadable member.
    const std::optional<FxPresetLibraryEntry> current = library_->reread(entry, error);
    if (!current) {
        return rows;
    }
    for (std::size_t member = 0; member < current->preset.members.size(); ++member) {
        // The copy keeps the plug-in identity and the processor state, so each member is judged
        // with everything but its fellow members.
        FxTargetPreset alone = current->preset;
        alone.members = {current->preset.members[member]};
        // Run or preview is passed as inactive, so the answer does not depend on one;
        // preflightLoad() passes the real flag. A held Load Recovery is passed as it is.
        const FxPresetLoadPreflightResult preflight = preflightFxTargetPresetLoad(
            host_, alone, destination, targets, false, loadRecovery_.has_value(), false,
            FxPresetLoadScope::CompatibleSubset);
        if (loadable(preflight.status)) {
            rows.push_back(member);
        }
    }
    return rows;
}

// Recovery is tested first, so a refusal for it starts no refresh. An empty answer guarantees that
// library_ is set, and the writers dereference it without a test of their own.
std::optional<FxPresetLibraryMutationResult> FxTargetPresetController::libraryWriteRefusal() {
    if (loadRecovery_) {
        return mutationRefusal(LibraryStatus::refused, kRecoveryActive);
    }
    if (!libraryAvailable()) {
        return mutationRefusal(LibraryStatus::fileSystemFailed, kLibraryUnavailable);
    }
    return std::nullopt;
}

FxPresetLibraryMutationResult
FxTargetPresetController::savePreset(const FxInstanceReference& source,
                                     const AdjustTargetList& targets, const std::string& name,
                                     const FxPresetLibraryEntry* replaced) {
    if (std::optional<FxPresetLibraryMutationResult> refusal = libraryWriteRefusal()) {
        return std::move(*refusal);
    }
    FxPresetSavePreflightResult preflight =
        preflightFxTargetPresetSave(host_, source, targets, name);
    // One fault is enough to stop the save, even if a preset was built. Only the first fault's
    // message is handed on.
    if (!preflight.preset || !preflight.faults.empty()) {
        const char* failed = replaced ? "replace preflight failed" : "save preflight failed";
        return mutationRefusal(LibraryStatus::invalid, preflight.faults.empty()
                                                           ? failed
                                                           : preflight.faults.front().message);
    }
    // The instance may have been replaced by another plug-in while the preflight read it.
    const std::optional<FxPluginIdentity> identity = host_.revalidateFxInstance(source);
    // Only the identifier decides; a changed display name alone does not stop the write. An empty
    // identifier is refused, since two empty ones would compare equal.
    if (!identity || identity->fxIdent.empty() ||
        identity->fxIdent != preflight.preset->plugin.fxIdent) {
        return mutationRefusal(
            LibraryStatus::refused,
            replaced ? "source instance or exact FX identity changed before replace commit"
                     : "source instance or exact FX identity changed before save commit");
    }
    FxPresetLibraryMutationResult result = replaced
                                               ? library_->replace(*replaced, *preflight.preset)
                                               : library_->saveAs(*preflight.preset);
    // Runs whether or not the write succeeded. The result was taken before, so a failing refresh
    // does not alter what the caller is told.
    refresh();
    return result;
}

FxPresetLibraryMutationResult FxTargetPresetController::saveAs(FxInstanceReference source,
                                                               const AdjustTargetList& targets,
                                                               const std::string& name) {
    return savePreset(source, targets, name, nullptr);
}

FxPresetLibraryMutationResult FxTargetPresetController::replace(FxPresetLibraryEntry entry,
                                                                FxInstanceReference source,
                                                                const AdjustTargetList& targets) {
    // The pointer is to this call's own copy of the entry, so it stays valid through the refresh
    // inside savePreset().
    return savePreset(source, targets, entry.preset.name, &entry);
}

FxPresetLibraryMutationResult FxTargetPresetController::rename(FxPresetLibraryEntry entry,
                                                               const std::string& newName) {
    if (std::optional<FxPresetLibraryMutationResult> refusal = libraryWriteRefusal()) {
        return std::move(*refusal);
    }
    FxPresetLibraryMutationResult result = library_->rename(entry, newName);
    refresh();
    return result;
}

FxPresetLibraryMutationResult FxTargetPresetController::erase(FxPresetLibraryEntry entry,
                                                              bool confirmed) {
    if (std::optional<FxPresetLibraryMutationResult> refusal = libraryWriteRefusal()) {
        return std::move(*refusal);
    }
    FxPresetLibraryMutationResult result = library_->erase(entry, confirmed);
    refresh();
    return result;
}

FxPresetLoadPreflightResult FxTargetPresetController::preflightLoad(
    FxPresetLibraryEntry entry, FxInstanceReference destination, const AdjustTargetList& targets,
    bool runOrPreviewActive, bool reviewConfirmed, const std::vector<std::size_t>& subsetMembers) {
    const FxPresetLoadScope scope =
        subsetMembers.empty() ? FxPresetLoadScope::Full : FxPresetLoadScope::CompatibleSubset;
    if (!libraryAvailable()) {
        return preflightRefusal(PreflightStatus::blocked, scope, destination, kLibraryUnavailable);
    }
    std::string error;
    std::optional<FxPresetLibraryEntry> current = library_->reread(entry, error);
    if (!current) {
        return preflightRefusal(PreflightStatus::blocked, scope, destination, std::move(error));
    }
    // A copy, because a subset load cuts its members while the result's entry must keep the whole
    // preset as read.
    FxTargetPreset preset = current->preset;
    if (scope == FxPresetLoadScope::CompatibleSubset) {
        // The qualified name is needed: the parameter subsetMembers hides the function of the same
        // name.
        std::optional<std::vector<FxTargetPresetMember>> chosen =
            tonvik::subsetMembers(preset.members, subsetMembers);
        if (!chosen) {
            FxPresetLoadPreflightResult result =
                preflightRefusal(PreflightStatus::refused, scope, destination,
                                 "compatible-subset membership is invalid");
            result.entry = std::move(current);
            return result;
        }
        preset.members = std::move(*chosen);
    }
    FxPresetLoadPreflightResult result =
        preflightFxTargetPresetLoad(host_, preset, destination, targets, runOrPreviewActive,
                                    loadRecovery_.has_value(), reviewConfirmed, scope);
    // commitLoad() rereads the file through this entry; without it, that check would be skipped.
    result.entry = std::move(current);
    return result;
}

FxPresetLoadCommitResult
FxTargetPresetController::commitLoad(const FxPresetLoadPreflightResult& preflight,
                                     const AdjustTargetList& targets) {
    FxPresetLoadCommitResult refusal;
    refusal.status = FxPresetLoadCommitStatus::refused;
    if (loadRecovery_) {
        refusal.message = kRecoveryActive;
        return refusal;
    }
    if (preflight.entry) {
        // Tests library_ directly instead of calling libraryAvailable(), so a commit never starts
        // a refresh.
        if (!library_) {
            refusal.message = kLibraryUnavailable;
            return refusal;
        }
        // Only success or failure counts here; the reread preset is discarded, and the commit
        // below works from the preflight.
        if (!library_->reread(*preflight.entry, refusal.message)) {
            if (refusal.message.empty()) {
                refusal.message = "preset file changed before commit";
            }
            return refusal;
        }
    }
    FxPresetLoadCommitResult result = commitFxTargetPresetLoad(host_, preflight, targets);
    // Recovery was empty on entry, so this can only start one, never overwrite one.
    if (result.recovery) {
        loadRecovery_ = result.recovery;
    }
    return result;
}

bool FxTargetPresetController::retryRestore() {
    // The record is dereferenced only when present. A failed retry leaves it held, so the call can
    // be repeated.
    if (!loadRecovery_ || !retryFxTargetPresetRestore(host_, *loadRecovery_)) {
        return false;
    }
    loadRecovery_.reset();
    return true;
}

bool FxTargetPresetController::acceptCurrentState(bool confirmed) {
    if (!loadRecovery_ || !acceptFxTargetPresetCurrentState(host_, *loadRecovery_, confirmed)) {
        return false;
    }
    loadRecovery_.reset();
    return true;
}

} // namespace tonvik
