// The project's stored adjust targets, vote histograms and Level Target.

#include "model/AdjustTargetText.h"
#include "model/TargetDiscovery.h"
#include "model/TargetResolution.h"
#include "model/VoteHistogramText.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/projectstate/LevelTargetText.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "reaper/projectstate/ReaperStoredStateCache.h"
#include "reaper/projectstate/ReaperUnreadableText.h"
#include "reaper/targets/ReaperTargetNames.h"

#include <utility>

namespace tonvik {

bool ReaperHostAdapter::saveProjectText(const NativeOperation& operation, const char* key,
                                        const std::string& text) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(api_);
    ++storedProjectStateWrites();
    if (reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr || set == nullptr ||
        !operation.current()) {
        return false;
    }
    if (set(operation.project(), kExtensionSection, key, text.c_str()) < 0) {
        return false;
    }
    // Written into the project the operation held: the text is stored there whatever moved
    // during the call, and nothing more is written once the ground moved.
    const auto markDirty = reaperapi::fetch<reaperapi::MarkProjectDirty>(api_);
    if (markDirty != nullptr && operation.current()) {
        markDirty(operation.project());
    }
    return true;
}

namespace {

bool adjustTargetsReadable(std::string_view text) {
    return deserializeAdjustTargetsChecked(text).has_value();
}

bool levelTargetReadable(std::string_view text) {
    return deserializeCandidateAppliedGainRequestChecked(text).has_value();
}

// The stored text as a write over it finds it: a text that reads (or none) may be written
// over; one the reader refuses only once it is kept under a key of its own, which the panel is
// then told; one that cannot be read at all never.
bool storedTextOverwritable(const NativeOperation& operation, const char* key,
                            const ProjectExtStateRead& read, bool (*readable)(std::string_view),
                            std::optional<std::string>& unreadableKey) {
    if (read.status == ProjectExtStateRead::Status::absent) {
        return true;
    }
    if (read.status == ProjectExtStateRead::Status::unreadable) {
        unreadableKey = std::string();
        return false;
    }
    if (readable(read.text)) {
        return true;
    }
    const std::optional<std::string> kept = keepUnreadableText(operation, key, read.text);
    unreadableKey = kept.value_or(std::string());
    return kept.has_value();
}

} // namespace

bool ReaperHostAdapter::saveOverStoredText(const char* key, const std::string& text,
                                           bool (*readable)(std::string_view),
                                           std::optional<std::string>& unreadableKey) {
    const NativeOperation operation(api_, this);
    if (reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr || !operation.current()) {
        return false;
    }
    const ProjectExtStateRead read = readProjectExtState(api_, operation.project(), key);
    if (!operation.current() ||
        !storedTextOverwritable(operation, key, read, readable, unreadableKey)) {
        return false;
    }
    return saveProjectText(operation, key, text);
}

// A text the readers would refuse is never stored: the stored one stays.
bool ReaperHostAdapter::saveAdjustTargets(const AdjustTargetList& list) {
    if (!adjustTargetsStorable(list)) {
        return false;
    }
    return saveOverStoredText(kAdjustTargetsKey, serializeAdjustTargets(list),
                              adjustTargetsReadable, unreadableAdjustTargetsKey_);
}

bool ReaperHostAdapter::keepUnreadableRecord(const NativeOperation& operation, const char* key,
                                             const std::string& text, const char* what) {
    const std::optional<std::string> kept = keepUnreadableText(operation, key, text);
    if (!kept) {
        return false;
    }
    // Told once however often one command meets it.
    const std::string sentence =
        std::string(what) + " could not be read; it is kept as " + *kept + ".";
    if (unreadableRecordNotice_.find(sentence) != std::string::npos) {
        return true;
    }
    if (!unreadableRecordNotice_.empty()) {
        unreadableRecordNotice_ += ' ';
    }
    unreadableRecordNotice_ += sentence;
    return true;
}

std::string ReaperHostAdapter::takeUnreadableRecordNotice() {
    return std::exchange(unreadableRecordNotice_, std::string());
}

std::optional<std::string> ReaperHostAdapter::unreadableAdjustTargetsKey() {
    return unreadableAdjustTargetsKey_;
}

std::optional<std::string> ReaperHostAdapter::unreadableLevelTargetKey() {
    return unreadableLevelTargetKey_;
}

bool ReaperHostAdapter::saveVoteHistograms(const VoteHistogramMap& histograms) {
    if (!voteHistogramsStorable(histograms)) {
        return false;
    }
    // A vote stores them while its audition goes on: the render context leaves the project's
    // records out, so the fade after the vote checks its routing as it would without the store.
    const OwnAuditionWrite own(*this);
    const NativeOperation operation(api_, this);
    return saveProjectText(operation, kVoteHistogramsKey, voteHistogramWriter_.write(histograms));
}

bool ReaperHostAdapter::saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) {
    const std::optional<std::string> text = serializeCandidateAppliedGainRequest(levelTarget);
    if (!text) {
        return false;
    }
    return saveOverStoredText(kLevelTargetKey, *text, levelTargetReadable,
                              unreadableLevelTargetKey_);
}

std::optional<std::string> ReaperHostAdapter::storedAdjustTargetsText() {
    const NativeOperation operation(api_, this);
    if (reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr || !operation.current()) {
        return std::nullopt;
    }
    ProjectExtStateRead read = readProjectExtState(api_, operation.project(), kAdjustTargetsKey);
    if (!operation.current() || read.status != ProjectExtStateRead::Status::present) {
        return std::nullopt;
    }
    return std::move(read.text);
}

VoteHistogramMap ReaperHostAdapter::loadVoteHistograms() {
    const std::optional<std::string> text = loadProjectExtState(api_, kVoteHistogramsKey);
    return text ? deserializeVoteHistograms(*text) : VoteHistogramMap{};
}

std::optional<std::string> ReaperHostAdapter::storedVoteHistogramsText() {
    return loadProjectExtState(api_, kVoteHistogramsKey);
}

// A text that does not read gives the Level Target off, and is kept now, before a change of
// the Level Target could write over it.
CandidateAppliedGainRequest ReaperHostAdapter::loadOptimizerLevelTarget() {
    const NativeOperation operation(api_, this);
    unreadableLevelTargetKey_.reset();
    if (reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr || !operation.current()) {
        return {};
    }
    const ProjectExtStateRead read =
        readProjectExtState(api_, operation.project(), kLevelTargetKey);
    if (!operation.current()) {
        return {};
    }
    if (read.status == ProjectExtStateRead::Status::present) {
        if (std::optional<CandidateAppliedGainRequest> stored =
                deserializeCandidateAppliedGainRequestChecked(read.text)) {
            return *stored;
        }
    }
    storedTextOverwritable(operation, kLevelTargetKey, read, levelTargetReadable,
                           unreadableLevelTargetKey_);
    return {};
}

// A stored target as the load keeps it: refreshed when everything about it could be read,
// left as stored when anything could not (and then the load writes nothing), none only when
// it is surely gone from the project.
std::optional<CapturedTarget> ReaperHostAdapter::loadStoredTarget(const NativeOperation& operation,
                                                                  const CapturedTarget& stored,
                                                                  bool& unsure) {
    const std::uint64_t unsureBefore = unsureLookups_;
    const TargetResolution resolution = resolveTarget(stored.identity, *this);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (resolution.status != TargetResolutionStatus::resolved) {
        if (unsureLookups_ == unsureBefore) {
            return std::nullopt;
        }
        unsure = true;
        return stored;
    }
    CapturedTarget target = stored;
    const TargetNamesRefresh names = refreshTargetNames(operation, *this, target);
    if (names == TargetNamesRefresh::gone || !operation.current()) {
        return std::nullopt;
    }
    unsure = unsure || names == TargetNamesRefresh::unreadable;
    // An offline plug-in or a control that answers nothing keeps the stored setup.
    CapturedTarget resolved = target;
    const bool setupResolved = resolveTargetSearchSetup(resolved, *this);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (!setupResolved) {
        unsure = true;
        return target;
    }
    return resolved;
}

AdjustTargetList ReaperHostAdapter::loadAdjustTargets() {
    // One guard over the whole load: a switch half-way must never write one project's list,
    // pruned against another project, into either of them.
    const NativeOperation operation(api_, this);
    unreadableAdjustTargetsKey_.reset();
    if (reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr || !operation.current()) {
        return {};
    }
    const ProjectExtStateRead read =
        readProjectExtState(api_, operation.project(), kAdjustTargetsKey);
    if (!operation.current() || read.status == ProjectExtStateRead::Status::absent) {
        return {};
    }
    const std::optional<AdjustTargetList> parsed =
        read.status == ProjectExtStateRead::Status::present
            ? deserializeAdjustTargetsChecked(read.text)
            : std::nullopt;
    if (!parsed) {
        // No rows, and the text is kept now, before any edit could write over it.
        storedTextOverwritable(operation, kAdjustTargetsKey, read, adjustTargetsReadable,
                               unreadableAdjustTargetsKey_);
        return {};
    }
    AdjustTargetList result;
    result.rangeFollowsCenter = parsed->rangeFollowsCenter;
    // Only a list whose every target could be read is written back.
    bool unsure = false;
    for (const CapturedTarget& stored : parsed->targets) {
        std::optional<CapturedTarget> target = loadStoredTarget(operation, stored, unsure);
        if (!operation.current()) {
            return {};
        }
        if (target) {
            result.targets.push_back(std::move(*target));
        }
    }
    const std::string text = serializeAdjustTargets(result);
    if (!unsure && text != serializeAdjustTargets(*parsed)) {
        // Written back or not, a list read under moved ground is no list of the active tab.
        (void)saveProjectText(operation, kAdjustTargetsKey, text);
        if (!operation.current()) {
            return {};
        }
    }
    return result;
}

} // namespace tonvik
