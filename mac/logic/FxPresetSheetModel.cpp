/*
 * Turns the sheet's clicks and edits into panel calls and rebuilds from the panel what the sheet
 * shows. Selections, the armed press and the compatible rows are updated first; a refresh then
 * reopens the library, finds the instance and preset again by identity, drops an armed press whose
 * subjects are gone, and derives buttons, status and height form. List indexes hold only until the
 * next refresh, so GUIDs and file paths carry the selection over it. An operation's status text is
 * taken before that refresh and handed to it.
 */
#include "mac/logic/FxPresetSheetModel.h"

#include "panel/ReaperProbePanel.h"
#include "rows/TargetSetupDestination.h"

#include <algorithm>

namespace tonvik::mac {

namespace {

constexpr const char* kNoMembers = "No eligible targets for this FX instance.";
constexpr const char* kReplaceArmed =
    "A preset with this name exists. Press Save As again to "
    "replace its complete processor and eligible-target snapshot.";
constexpr const char* kDeleteArmed = "Press Delete again to remove the selected global preset "
                                     "file. Project targets and FX values will not change.";
constexpr const char* kAcceptArmed = "Press Confirm Accept to keep current FX values and project "
                                     "targets and discard the restore snapshot.";

FxPresetInstanceKey keyOf(const FxInstanceReference& reference) {
    return {reference.trackGuid, reference.fxGuid};
}

} // namespace

// The list closes each entry with "; " and the closing sentence follows on the same line, as in
// "Automated targets: Cutoff — <policy>; Preset loading will not create...". An empty review still
// yields the heading and the request.
std::string fxPresetLoadReviewText(const std::string& status,
                                   const std::vector<FxPresetAutomationReview>& review) {
    std::string text = status;
    text += "\nAutomated targets: ";
    for (const FxPresetAutomationReview& entry : review) {
        text += entry.label;
        text += " \u2014 ";
        text += automationPolicyMenuName(entry.automationPolicy);
        text += "; ";
    }
    text += "Preset loading will not create, replace, or delete automation points. Press Load "
            "again to confirm.";
    return text;
}

FxPresetSheetModel::FxPresetSheetModel(ReaperProbePanel& panel) : panel_(panel) {
    // The button for a tag lives in slot tag - 1, which is what button() relies on. The buttons
    // stay hidden and disabled, their defaults, until the first refresh.
    for (int tag = 1; tag <= kFxPresetOperationCount; ++tag) {
        buttons_[static_cast<std::size_t>(tag - 1)] = fxPresetOperationButton(tag);
    }
}

const FxPresetSheetButton& FxPresetSheetModel::button(int tag) const {
    return buttons_.at(static_cast<std::size_t>(tag - 1));
}

// Selection and name text survive from an earlier showing; only the armed press and the compatible
// rows are dropped. The refresh then looks the remembered instance and preset up again.
void FxPresetSheetModel::show() {
    clearPending();
    refreshWithStatus({});
}

void FxPresetSheetModel::close() {
    panel_.closeFxTargetPresetLibrary();
}

void FxPresetSheetModel::refreshClicked() {
    clearPending();
    // Clearing the selections also clears their remembered identities. Otherwise the refresh below
    // would find the same instance and preset again and select them.
    setSelectedInstance(std::nullopt);
    setSelectedPreset(std::nullopt);
    name_.clear();
    refreshWithStatus({});
}

void FxPresetSheetModel::selectInstance(std::optional<std::size_t> tag) {
    clearPending();
    // A name still waiting to be selected belongs to the previous instance, and could pick a
    // preset of the same name under the new one.
    preferredPresetName_.clear();
    setSelectedInstance(tag);
    setSelectedPreset(std::nullopt);
    std::string status;
    if (selectedInstance_) {
        // This runs before the refresh so that the listing that follows can include whatever it
        // added. The text it returns becomes the status.
        status = panel_.materializeFactoryPresetForInstance(*selectedInstance_);
    }
    refreshWithStatus(status);
}

void FxPresetSheetModel::selectPreset(std::optional<std::size_t> tag) {
    clearPending();
    preferredPresetName_.clear();
    // The index is turned into a file path while the list it came from is still current; the
    // refresh below may reorder the entries and finds the preset again by that path.
    setSelectedPreset(tag);
    updateMembersAndButtons();
    refreshWithStatus({});
}

void FxPresetSheetModel::nameTextChanged(const std::string& text) {
    name_ = text;
    // The name is part of what an armed press is compared by, so an edit disarms it and also
    // withdraws the compatible rows. The buttons are updated next because Rename depends on the
    // name being non-empty.
    clearPending();
    updateMembersAndButtons();
    // With no recovery and no faults there is nothing lasting to show, so typing just empties the
    // status and takes the compact form without reopening the library. Otherwise a full refresh
    // rebuilds the recovery or fault text, which must stay visible.
    if (!panel_.fxTargetPresetRecoveryActive() && !libraryFaults()) {
        status_.clear();
        updateStatusLayout(false);
    } else {
        refreshWithStatus({});
    }
}

FxPresetStatusTone FxPresetSheetModel::statusTone() const {
    // A recovery or a library fault outranks an armed press: the status keeps the fault tone even
    // while it asks for a second press.
    if (panel_.fxTargetPresetRecoveryActive() || libraryFaults()) {
        return FxPresetStatusTone::fault;
    }
    return pending_.action != 0 ? FxPresetStatusTone::armed : FxPresetStatusTone::ordinary;
}

void FxPresetSheetModel::clearPending() {
    pending_ = Pending{};
    // The compatible rows were computed for one preset and instance, so they end with the armed
    // press. Load Compatible Targets stays visible until the buttons are next updated.
    compatibleMemberRows_.clear();
}

void FxPresetSheetModel::setSelectedInstance(std::optional<std::size_t> index) {
    const std::vector<FxInstanceReference>& instances = panel_.fxTargetPresetInstances();
    // Index and key are set or cleared together. An index past the end, perhaps from an older
    // list, leaves nothing selected.
    selectedInstance_.reset();
    selectedInstanceKey_.reset();
    if (index && *index < instances.size()) {
        selectedInstance_ = index;
        selectedInstanceKey_ = keyOf(instances[*index]);
    }
}

void FxPresetSheetModel::setSelectedPreset(std::optional<std::size_t> entry) {
    selectedPreset_.reset();
    selectedPresetPath_.reset();
    if (entry) {
        selectedPresetPath_ = presetPath(*entry);
        // The index is kept only if it still leads to a path, so a selected preset has an identity
        // to be found by after a rescan.
        if (selectedPresetPath_) {
            selectedPreset_ = entry;
        }
    }
}

std::optional<std::filesystem::path> FxPresetSheetModel::presetPath(std::size_t entry) const {
    const std::vector<FxPresetLibraryEntry>& entries = panel_.fxTargetPresetScan().entries;
    if (entry >= entries.size()) {
        return std::nullopt;
    }
    return entries[entry].path;
}

std::optional<std::size_t> FxPresetSheetModel::presetNamed(std::size_t instance,
                                                           const std::string& name) const {
    const std::vector<FxPresetLibraryEntry>& entries = panel_.fxTargetPresetScan().entries;
    for (const std::size_t entry : panel_.fxTargetPresetEntriesForInstance(instance)) {
        // Names are compared exactly, case included, and only among this instance's presets. With
        // duplicates the first listed one wins.
        if (entries[entry].preset.name == name) {
            return entry;
        }
    }
    return std::nullopt;
}

bool FxPresetSheetModel::libraryFaults() const {
    return !panel_.fxTargetPresetScan().faults.empty();
}

void FxPresetSheetModel::refreshWithStatus(const std::string& text) {
    // The library must be opened before anything is read from it: the instances, entries and
    // faults used below come from the result, and indexes held from before it no longer count.
    panel_.openFxTargetPresetLibrary();
    const std::vector<FxInstanceReference>& instances = panel_.fxTargetPresetInstances();
    instanceItems_.clear();
    selectedInstance_.reset();
    for (std::size_t index = 0; index < instances.size(); ++index) {
        std::string title = panel_.fxTargetPresetInstanceLabel(index);
        // The stored index counts from 0 and the title from 1, so index 0 shows as "[FX 1]". An
        // instance without an index gets no suffix.
        if (instances[index].fxIndex) {
            title += " [FX ";
            title += std::to_string(*instances[index].fxIndex + 1);
            title += ']';
        }
        instanceItems_.push_back({std::move(title), index});
        if (selectedInstanceKey_ == keyOf(instances[index])) {
            selectedInstance_ = index;
        }
    }
    if (!selectedInstance_) {
        // An instance that has vanished is forgotten, so it is not silently selected again if a
        // later rescan brings it back.
        selectedInstanceKey_.reset();
    }
    refreshPresetChoices();

    status_ = text;
    // Text from the operation just run takes precedence; the panel's own status fills in only
    // during a recovery, when the caller had none.
    if (status_.empty() && panel_.fxTargetPresetRecoveryActive()) {
        status_ = panel_.fxTargetPresetStatus();
    }
    for (const FxPresetPreflightFault& fault : panel_.fxTargetPresetScan().faults) {
        if (!status_.empty()) {
            status_ += '\n';
        }
        // Only the file name of the subject is shown, as in "Lead.preset: message". A subject
        // without a file name leaves the message alone, and each fault starts a new line after any
        // earlier text.
        const std::string file = std::filesystem::path(fault.subject).filename().string();
        if (!file.empty()) {
            status_ += file;
            status_ += ": ";
        }
        status_ += fault.message;
    }
    updateStatusLayout(statusShown());
}

void FxPresetSheetModel::refreshPresetChoices() {
    presetItems_.clear();
    selectedPreset_.reset();
    const std::vector<FxPresetLibraryEntry>& entries = panel_.fxTargetPresetScan().entries;
    if (selectedInstance_) {
        for (const std::size_t entry :
             panel_.fxTargetPresetEntriesForInstance(*selectedInstance_)) {
            presetItems_.push_back({panel_.fxTargetPresetEntryLabel(entry), entry});
        }
    }
    // Selects the first listed preset that matches, or none. Only this instance's items are
    // searched, though each item's tag indexes the whole library.
    const auto selectWhere = [&](auto matches) {
        const auto item =
            std::find_if(presetItems_.begin(), presetItems_.end(),
                         [&](const FxPresetSheetItem& it) { return matches(entries[it.tag]); });
        setSelectedPreset(item == presetItems_.end() ? std::nullopt
                                                     : std::optional<std::size_t>(item->tag));
    };
    // A name left by a save, replace or rename takes precedence over the remembered path, since
    // the preset may now be in another file. It is used once: if no listed preset has it, the
    // selection becomes empty and the name is dropped anyway.
    if (!preferredPresetName_.empty()) {
        selectWhere(
            [&](const FxPresetLibraryEntry& e) { return e.preset.name == preferredPresetName_; });
        preferredPresetName_.clear();
    } else if (selectedPresetPath_) {
        const std::filesystem::path remembered = *selectedPresetPath_;
        selectWhere([&](const FxPresetLibraryEntry& e) { return e.path == remembered; });
    } else {
        setSelectedPreset(std::nullopt);
    }
    // Disarming has to come before the buttons are updated, or they would keep a "Confirm" title
    // and a compatible subset that no longer apply.
    disarmWhenLost();
    updateMembersAndButtons();
}

// An armed operation whose instance or presets a rescan no longer lists is over: its second
// press could only land on something else.
void FxPresetSheetModel::disarmWhenLost() {
    if (pending_.action == 0) {
        return;
    }
    const std::vector<FxInstanceReference>& instances = panel_.fxTargetPresetInstances();
    const std::vector<FxPresetLibraryEntry>& entries = panel_.fxTargetPresetScan().entries;
    const bool instanceFound =
        !pending_.instance ||
        std::any_of(instances.begin(), instances.end(),
                    [&](const FxInstanceReference& r) { return keyOf(r) == *pending_.instance; });
    // Searches the presets listed for the selected instance, not the whole library, so a file that
    // still exists but is no longer offered here also disarms.
    const auto listed = [&](const std::optional<std::filesystem::path>& path) {
        return !path || std::any_of(presetItems_.begin(), presetItems_.end(),
                                    [&](const FxPresetSheetItem& it) {
                                        return entries[it.tag].path == *path;
                                    });
    };
    if (!instanceFound || !listed(pending_.preset) || !listed(pending_.replaced)) {
        clearPending();
    }
}

void FxPresetSheetModel::updateMembersAndButtons() {
    std::vector<std::size_t> memberRows;
    if (selectedInstance_) {
        memberRows = panel_.defaultFxTargetPresetMemberRows(*selectedInstance_);
    }
    membersText_.clear();
    for (const std::size_t row : memberRows) {
        if (!membersText_.empty()) {
            membersText_ += '\n';
        }
        membersText_ += panel_.fxTargetPresetTargetRowLabel(row);
    }
    if (membersText_.empty()) {
        membersText_ = kNoMembers;
    }
    const bool recovery = panel_.fxTargetPresetRecoveryActive();
    const bool instance = selectedInstance_.has_value();
    const bool presetReady = selectedPreset_.has_value() && !recovery;
    // Load Compatible Targets needs rows gathered by an earlier load attempt, besides a selected
    // preset and no recovery.
    const bool subsetReady = presetReady && !compatibleMemberRows_.empty();
    setupHidden_ = !instance || recovery;
    for (FxPresetSheetButton& button : buttons_) {
        // Each update starts from the initial title and frame. This undoes an earlier "Confirm"
        // title and keeps the shift of Rename and Delete from adding up over repeated updates.
        const FxPresetSheetButton initial = fxPresetOperationButton(button.tag);
        const auto operation = static_cast<FxPresetOperation>(button.tag);
        button.title = initial.title;
        button.frame = initial.frame;
        switch (operation) {
        case FxPresetOperation::load:
            button.hidden = !presetReady;
            button.enabled = instance && selectedPreset_;
            break;
        case FxPresetOperation::loadCompatible:
            button.hidden = !subsetReady;
            button.enabled = subsetReady;
            break;
        case FxPresetOperation::saveAs:
            button.hidden = setupHidden_;
            button.enabled = instance && !memberRows.empty();
            if (pending_.action == button.tag) {
                button.title = "Confirm Replace";
            }
            break;
        case FxPresetOperation::rename:
        case FxPresetOperation::erase:
            button.hidden = !presetReady;
            button.enabled =
                presetReady && (operation == FxPresetOperation::erase || !name_.empty());
            // Makes room for Load Compatible Targets, which ends at 132 + 180 = 312. Rename moves
            // from 132 to 316 and Delete from 228 to 412, each keeping its width.
            button.frame.x += subsetReady ? 184 : 0;
            if (operation == FxPresetOperation::erase && pending_.action == button.tag) {
                button.title = "Confirm Delete";
            }
            break;
        case FxPresetOperation::retryRestore:
        case FxPresetOperation::acceptCurrentState:
            button.hidden = !recovery;
            button.enabled = recovery;
            if (operation == FxPresetOperation::acceptCurrentState &&
                pending_.action == button.tag) {
                button.title = "Confirm Accept";
            }
            break;
        }
        // Load and Save As are enabled above without regard to recovery, so this switches off tags
        // 1 to 5. Only Retry Restore and Accept Current State, 6 and 7, remain usable.
        if (recovery && button.tag < 6) {
            button.enabled = false;
        }
    }
}

void FxPresetSheetModel::updateStatusLayout(bool statusShown) {
    // A recovery keeps the full height even with an empty status.
    compact_ = !statusShown && !panel_.fxTargetPresetRecoveryActive();
}

FxPresetSheetModel::Pending
FxPresetSheetModel::pressOf(int tag, const std::optional<std::filesystem::path>& replaced) const {
    // Records the selection by key and path, with the name text as it stands now. Two presses are
    // equal only if all of these, the tag and the replaced file agree.
    return Pending{tag, selectedInstanceKey_, selectedPresetPath_, name_, replaced};
}

bool FxPresetSheetModel::performOperation(int tag) {
    const std::optional<std::size_t> instance = selectedInstance_;
    const std::optional<std::size_t> preset = selectedPreset_;
    std::string status;
    switch (static_cast<FxPresetOperation>(tag)) {
    case FxPresetOperation::load:
    case FxPresetOperation::loadCompatible: {
        if (!instance || !preset) {
            // A press that lacks its instance, preset or name returns without a refresh, leaving
            // status and armed state as they were.
            return false;
        }
        bool closes = false;
        status = performLoad(tag, *instance, *preset, closes);
        if (closes) {
            return true;
        }
        break;
    }
    case FxPresetOperation::saveAs:
        if (!instance) {
            return false;
        }
        status = performSaveAs(*instance);
        break;
    case FxPresetOperation::rename:
        if (!preset || name_.empty()) {
            return false;
        }
        if (panel_.renameFxTargetPreset(*preset, name_)) {
            // Set only on success, so the refresh selects the preset under its new name. After a
            // failure the remembered path still decides.
            preferredPresetName_ = name_;
        }
        status = panel_.fxTargetPresetStatus();
        clearPending();
        break;
    case FxPresetOperation::erase:
        if (!preset) {
            return false;
        }
        status = performConfirmed(tag, kDeleteArmed);
        break;
    case FxPresetOperation::acceptCurrentState:
        status = performConfirmed(tag, kAcceptArmed);
        break;
    case FxPresetOperation::retryRestore:
        panel_.retryFxTargetPresetRestore();
        status = panel_.fxTargetPresetStatus();
        clearPending();
        break;
    default:
        return false;
    }
    // Reached by first presses and failures as well as finished operations; it updates titles such
    // as "Confirm Delete" and the lists. A load that succeeded has returned before this.
    refreshWithStatus(status);
    return false;
}

std::string FxPresetSheetModel::performLoad(int tag, std::size_t instance, std::size_t preset,
                                            bool& closes) {
    if (!panel_.beginFxTargetPresetLoadSelection()) {
        return panel_.fxTargetPresetStatus();
    }
    std::vector<std::size_t> members;
    if (tag == static_cast<int>(FxPresetOperation::loadCompatible)) {
        if (compatibleMemberRows_.empty()) {
            return "No compatible preset targets are available for this destination.";
        }
        // For a plain Load the member list stays empty; only Load Compatible Targets passes
        // explicit rows.
        members = compatibleMemberRows_;
    }
    const Pending press = pressOf(tag, std::nullopt);
    // Load and Load Compatible Targets arm separately, because the tag is compared too. Arming one
    // and then pressing the other is not a confirmation.
    const bool confirmed = press == pending_;
    if (panel_.loadFxTargetPreset(preset, instance, confirmed, members)) {
        closes = true;
        return {};
    }
    std::string status = panel_.fxTargetPresetStatus();
    // Only an unconfirmed attempt stopped by a pending automation review arms a second press. Any
    // other failure disarms, so the next press starts afresh.
    if (confirmed || !panel_.fxTargetPresetAutomationReviewPending()) {
        clearPending();
    } else {
        pending_ = press;
        status = fxPresetLoadReviewText(status, panel_.fxTargetPresetAutomationReview());
    }
    // This must follow the clearing above, which empties the compatible rows. The rows stored here
    // make the subset button appear at the refresh, with a text such as "3 of 5 preset targets are
    // compatible".
    if (!confirmed && panel_.fxTargetPresetCompatibleSubsetAvailable()) {
        compatibleMemberRows_ = panel_.compatibleFxTargetPresetMemberRows(preset, instance);
        status += '\n';
        status += std::to_string(compatibleMemberRows_.size());
        status += " of ";
        status += std::to_string(panel_.fxTargetPresetScan().entries[preset].preset.members.size());
        status += " preset targets are compatible; unavailable targets will be skipped.";
    }
    return status;
}

std::string FxPresetSheetModel::performSaveAs(std::size_t instance) {
    if (name_.empty()) {
        return "Enter a preset name.";
    }
    const std::optional<std::size_t> found = presetNamed(instance, name_);
    if (!found) {
        if (panel_.saveFxTargetPresetAs(instance, name_)) {
            preferredPresetName_ = name_;
        }
    } else {
        // The file found under the name is part of the press. If a rescan makes the name lead to
        // another file, the second press differs and arms again instead of replacing that file.
        const Pending press =
            pressOf(static_cast<int>(FxPresetOperation::saveAs), presetPath(*found));
        if (press != pending_) {
            pending_ = press;
            return kReplaceArmed;
        }
        if (panel_.replaceFxTargetPreset(*found, instance)) {
            preferredPresetName_ = name_;
        }
    }
    // Reached after success and failure alike, so a failed replacement needs two presses again.
    // The arming branch returns earlier and keeps its record.
    clearPending();
    return panel_.fxTargetPresetStatus();
}

// Delete and Accept Current State: a first press arms, the identical second one runs.
std::string FxPresetSheetModel::performConfirmed(int tag, const char* armedStatus) {
    const Pending press = pressOf(tag, std::nullopt);
    // A record left by another operation, or by the same one on another selection or name, does
    // not match and is overwritten, so just one operation is armed at a time.
    if (press != pending_) {
        pending_ = press;
        return armedStatus;
    }
    if (tag == static_cast<int>(FxPresetOperation::erase)) {
        // Dereferencing relies on performOperation having refused Delete without a selected
        // preset. Accept Current State has no such condition.
        panel_.deleteFxTargetPreset(*selectedPreset_, true);
    } else {
        panel_.acceptFxTargetPresetCurrentState(true);
    }
    clearPending();
    return panel_.fxTargetPresetStatus();
}

} // namespace tonvik::mac
