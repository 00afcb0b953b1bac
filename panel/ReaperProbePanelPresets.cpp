// The FX Target Presets sheet's library: opening it, the labels and lists it shows, the name
// prompt, the four library changes, and the way out of an interrupted load.

#include "panel/ReaperProbePanel.h"

#include "panel/ReaperProbePanelTexts.h"
#include "reaper/ReaperExtensionApi.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace tonvik {

namespace {

// "<count> <noun>" with the plural "s" unless the count is 1.
std::string countText(std::size_t count, const char* noun) {
    // The noun brings its own leading space: 1 with " file fault" gives "1 file fault", and 0
    // gives "0 file faults".
    std::string text = std::to_string(count);
    text += noun;
    if (count != 1) {
        text += 's';
    }
    return text;
}

// Any status other than done shows the controller's message as it is, even when that is empty.
std::string presetStatusOf(const FxPresetLibraryMutationResult& result, const char* done) {
    return result.status == FxPresetLibraryStatus::done ? std::string(done) : result.message;
}

// The gate, the depth scope and the check of the scanned entry around one change of the
// library that names only an entry, then the status line of its result.
template <typename Change>
bool changeLibraryEntry(ReaperProbePanel& panel, const FxTargetPresetController& presets,
                        PanelPresetState& state, std::size_t entry, const char* done,
                        Change&& change) {
    if (!panel.requireNewWork()) {
        return false;
    }
    const HostAdapter::OperationDepthScope depth(panel.hostAdapter());
    const std::vector<FxPresetLibraryEntry>& entries = presets.lastScan().entries;
    // An index past the last scan returns before the change is called and leaves the status line
    // as it was.
    if (entry >= entries.size()) {
        return false;
    }
    // The change gets the scan's own entry by reference, not a copy.
    const FxPresetLibraryMutationResult result = change(entries[entry]);
    state.status = presetStatusOf(result, done);
    return result.status == FxPresetLibraryStatus::done;
}

} // namespace

// All four conditions must hold: the product surface, mode 0, no visible blind review and no live
// candidate.
bool ReaperProbePanel::fxTargetPresetEntryPointVisible() const {
    return core_.surface == TonvikPanelSurface::product && core_.selectedMode == 0 &&
           !runSettings_.blindReviewVisible && !probeCandidateActive();
}

// Refuses while a preview candidate is live. Otherwise the library counts as open even when the
// refresh fails, so the sheet can show why; the return value tells only whether the refresh
// succeeded.
bool ReaperProbePanel::openFxTargetPresetLibrary() {
    if (probeCandidateActive()) {
        return false;
    }
    // A full load that was refused (or rolled back) left its reasons in the status.
    std::string previousIncompatibilities;
    // The text is copied now because both branches after the refresh overwrite the status.
    if (fxTargetPresetCompatibleSubsetAvailable()) {
        previousIncompatibilities = presets_.status;
    }
    presets_.libraryOpen = true;
    bool refreshed = false;
    {
        // The block ends the depth scope right after the refresh; composing the status needs no
        // host operation.
        const HostAdapter::OperationDepthScope depth(*hostAdapter_);
        refreshed = presetController_->refresh();
    }
    const FxPresetLibraryScan& scan = presetController_->lastScan();
    if (!refreshed) {
        // Only the first fault is shown when the refresh fails, with a general text if the scan
        // reports none.
        presets_.status = scan.faults.empty() ? std::string("FX Target Preset Library unavailable")
                                              : scan.faults.front().message;
    } else {
        // Two entries and one unreadable file give "2 FX Target Presets; 1 file fault". Faults do
        // not make the refresh a failure by themselves here: the return value comes from the
        // controller.
        presets_.status = countText(scan.entries.size(), " FX Target Preset");
        presets_.status += "; ";
        presets_.status += countText(scan.faults.size(), " file fault");
    }
    if (!previousIncompatibilities.empty()) {
        presets_.status += "\n\nPrevious full-load incompatibilities:\n";
        presets_.status += previousIncompatibilities;
    }
    return refreshed;
}

// Dropping the preflight also withdraws the compatible-subset offer and any pending automation
// review. The status text stays.
void ReaperProbePanel::closeFxTargetPresetLibrary() {
    presets_.libraryOpen = false;
    presets_.loadPreflight.reset();
}

const std::vector<FxInstanceReference>& ReaperProbePanel::fxTargetPresetInstances() const {
    return presetController_->instances();
}

const FxPresetLibraryScan& ReaperProbePanel::fxTargetPresetScan() const {
    return presetController_->lastScan();
}

// Builds "<track> -- <track name> -- <FX name>", for example "3 -- Drums -- EQ". The master track
// is shown as number 0, an unnamed track by its GUID, and an FX without a display name by its
// fxIdent.
std::string ReaperProbePanel::fxTargetPresetInstanceLabel(std::size_t instance) const {
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    if (instance >= instances.size()) {
        return "Missing FX instance";
    }
    // A copy, so the label does not depend on the controller's list staying unchanged during the
    // host call.
    const FxInstanceReference reference = instances[instance];
    // The host is asked on each call, so an instance that no longer resolves is labelled "stale
    // FX" instead of keeping an old name.
    const std::optional<FxPluginIdentity> identity = hostAdapter_->revalidateFxInstance(reference);
    const bool master = reference.location == FxInstanceLocation::master;
    std::string label = std::to_string(master ? 0 : reference.trackNumber);
    label += " -- ";
    if (master) {
        label += "Master Track";
    } else {
        label += reference.trackName.empty() ? reference.trackGuid : reference.trackName;
    }
    label += " -- ";
    if (!identity) {
        label += "stale FX";
    } else {
        label += identity->displayName.empty() ? identity->fxIdent : identity->displayName;
    }
    return label;
}

// A preset "Warm" for a plugin shown as "EQ" with one member reads "Warm — EQ (1 target)"; with no
// members it ends in "(0 targets)".
std::string ReaperProbePanel::fxTargetPresetEntryLabel(std::size_t entry) const {
    const std::vector<FxPresetLibraryEntry>& entries = presetController_->lastScan().entries;
    if (entry >= entries.size()) {
        return "Missing preset";
    }
    const FxTargetPreset& preset = entries[entry].preset;
    std::string label = preset.name;
    label += " — ";
    label += preset.plugin.displayName.empty() ? preset.plugin.fxIdent : preset.plugin.displayName;
    label += " (";
    label += std::to_string(preset.members.size());
    label += preset.members.size() == 1 ? " target)" : " targets)";
    return label;
}

std::string ReaperProbePanel::fxTargetPresetTargetRowLabel(std::size_t row) const {
    if (row >= adjustTargets_.targets.size()) {
        return "Missing target";
    }
    return targetRowDisplay(adjustTargets_.targets[row]).title;
}

// Returns positions in the last scan, in scan order, so they can be used as the entry argument of
// the other methods. With entries for plugins A, B and A, an instance of A gives 0 and 2. They
// lose their meaning once a refresh changes the scan.
std::vector<std::size_t>
ReaperProbePanel::fxTargetPresetEntriesForInstance(std::size_t instance) const {
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    if (instance >= instances.size()) {
        return {};
    }
    const FxInstanceReference reference = instances[instance];
    const std::optional<FxPluginIdentity> identity = hostAdapter_->revalidateFxInstance(reference);
    // An instance the host cannot confirm has no identity to compare, so it matches nothing.
    if (!identity) {
        return {};
    }
    const std::vector<FxPresetLibraryEntry>& entries = presetController_->lastScan().entries;
    std::vector<std::size_t> matching;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::string& fxIdent = entries[index].preset.plugin.fxIdent;
        // The empty check keeps a preset without an fxIdent from matching an instance that has
        // none either. The comparison is exact, including case.
        if (!fxIdent.empty() && fxIdent == identity->fxIdent) {
            matching.push_back(index);
        }
    }
    return matching;
}

std::vector<std::size_t>
ReaperProbePanel::defaultFxTargetPresetMemberRows(std::size_t instance) const {
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    // An index out of range gives the same empty list as an instance for which the controller
    // proposes no rows, so callers cannot tell the two apart.
    if (instance >= instances.size()) {
        return {};
    }
    return presetController_->defaultMemberRows(instances[instance], adjustTargets_);
}

std::vector<std::size_t>
ReaperProbePanel::compatibleFxTargetPresetMemberRows(std::size_t entry, std::size_t instance) {
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    const std::vector<FxPresetLibraryEntry>& entries = presetController_->lastScan().entries;
    // The two indexes belong to different lists, the scan and the instances, and each is checked
    // against its own.
    if (entry >= entries.size() || instance >= instances.size()) {
        return {};
    }
    return presetController_->compatibleMemberRows(entries[entry], instances[instance],
                                                   adjustTargets_);
}

std::optional<std::string>
ReaperProbePanel::promptFxTargetPresetName(const std::string& title,
                                           const std::string& defaultName) {
    const auto getUserInputs = reaperapi::fetch<reaperapi::GetUserInputs>(pluginInfo_);
    // REAPER takes the buffer's size as an int: a default it cannot hold is not offered.
    if (getUserInputs == nullptr || defaultName.size() >= static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    // The buffer holds at least 4096 bytes, or the default and its terminator if that is longer: a
    // default of 5000 bytes gets 5001. The longest default let through, INT_MAX - 1 bytes, gives a
    // size of exactly INT_MAX, so the cast below cannot overflow.
    std::vector<char> buffer(std::max<std::size_t>(4096, defaultName.size() + 1), '\0');
    std::copy(defaultName.begin(), defaultName.end(), buffer.begin());
    // Cancelling the dialog gives no value, while confirming an empty field gives an empty string;
    // callers can tell these apart.
    if (!getUserInputs(title.c_str(), 1, "Preset name", buffer.data(),
                       static_cast<int>(buffer.size()))) {
        return std::nullopt;
    }
    // The length search stops at the end of the buffer, so it stays in bounds even if no
    // terminator is found.
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

// The name goes to the controller unchecked, and a refusal comes back as its message in the
// status. Only a result of done returns true.
bool ReaperProbePanel::saveFxTargetPresetAs(std::size_t instance, const std::string& name) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    if (instance >= instances.size()) {
        return false;
    }
    const FxPresetLibraryMutationResult result =
        presetController_->saveAs(instances[instance], adjustTargets_, name);
    presets_.status = presetStatusOf(result, "FX Target Preset saved");
    return result.status == FxPresetLibraryStatus::done;
}

// Has its own gate and checks instead of using changeLibraryEntry, because that helper checks an
// entry index only and this change needs an instance as well.
bool ReaperProbePanel::replaceFxTargetPreset(std::size_t entry, std::size_t instance) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    const std::vector<FxPresetLibraryEntry>& entries = presetController_->lastScan().entries;
    if (entry >= entries.size() || instance >= instances.size()) {
        return false;
    }
    const FxPresetLibraryMutationResult result =
        presetController_->replace(entries[entry], instances[instance], adjustTargets_);
    presets_.status = presetStatusOf(result, "FX Target Preset replaced");
    return result.status == FxPresetLibraryStatus::done;
}

// The entry is looked up by changeLibraryEntry after the gate, so the lambda runs only for an
// index that exists in the last scan.
bool ReaperProbePanel::renameFxTargetPreset(std::size_t entry, const std::string& name) {
    return changeLibraryEntry(
        *this, *presetController_, presets_, entry, "FX Target Preset renamed",
        [&](const FxPresetLibraryEntry& found) { return presetController_->rename(found, name); });
}

// The confirmation is not judged here: it is passed to erase, whose message becomes the status
// unless the result is done.
bool ReaperProbePanel::deleteFxTargetPreset(std::size_t entry, bool confirmed) {
    return changeLibraryEntry(*this, *presetController_, presets_, entry,
                              "FX Target Preset deleted", [&](const FxPresetLibraryEntry& found) {
                                  return presetController_->erase(found, confirmed);
                              });
}

bool ReaperProbePanel::fxTargetPresetRecoveryActive() const {
    return presetController_->loadRecovery().has_value();
}

// Three identities must agree: the current project, the panel's owning project and the one in the
// recovery record. With 7 as owner and in the record, a current project of 9 gives false.
bool ReaperProbePanel::presetRecoveryInOwningProject() const {
    const std::optional<FxPresetLoadRecovery>& recovery = presetController_->loadRecovery();
    if (!recovery) {
        return true; // nothing to act on: the controller answers for itself
    }
    const std::uint64_t project = hostAdapter_->currentProjectIdentity();
    return project == lifecycle_.owningProject && project == recovery->projectIdentity;
}

// In another tab (a copy of the project shows the same FX) a retry would rewrite the record's
// failures and an accept would drop the record for a project it is not about.
bool ReaperProbePanel::refusePresetRecovery() {
    // Returns false in every case so that retry and accept can return this call directly as their
    // own result.
    presets_.status = paneltext::kProjectSwitchBlocked;
    return false;
}

bool ReaperProbePanel::retryFxTargetPresetRestore() {
    if (!presetRecoveryInOwningProject()) {
        return refusePresetRecovery();
    }
    const bool restored = presetController_->retryRestore();
    presets_.status = restored ? "FX Target Preset Load Recovery restored prior state"
                               : "FX Target Preset Load Recovery restore is still incomplete";
    // A successful restore has changed the project behind the panel's rows, so they are read
    // again. After an incomplete one the rows stay as they are.
    if (restored) {
        reloadAdjustTargetsFromProject();
    }
    return restored;
}

// Keeps what is in the project now instead of restoring the earlier state. The confirmation is
// judged by the controller, and the rows are reloaded only once it accepts.
bool ReaperProbePanel::acceptFxTargetPresetCurrentState(bool confirmed) {
    if (!presetRecoveryInOwningProject()) {
        return refusePresetRecovery();
    }
    const bool accepted = presetController_->acceptCurrentState(confirmed);
    presets_.status = accepted ? "Current FX and project target state accepted"
                               : "Accept Current State requires revalidation and confirmation";
    if (accepted) {
        reloadAdjustTargetsFromProject();
    }
    return accepted;
}

} // namespace tonvik
