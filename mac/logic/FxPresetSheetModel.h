#pragma once

// What the FX Target Presets sheet shows and does, over the panel's preset commands: the two
// pop-up lists and their selections, the name text, the operation armed by a first press, the
// members and status texts and the seven operation buttons. The sheet's view applies it.
//
// The preset folder is shared with other installations and sync tools, so every rescan may
// add, drop or reorder entries and instances. Selections and armed operations are therefore
// kept by identity (an instance's track and FX GUIDs, a preset's file path), never by list
// position: a second press runs only on exactly what the first press was made on.

#include "mac/logic/FxPresetSheetLook.h"
#include "model/FxInstance.h"
#include "panel/ReaperProbePanel.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

// One pop-up item: its title and its tag (the panel's instance or library entry index).
struct FxPresetSheetItem {
    std::string title;
    std::size_t tag = 0;
    bool operator==(const FxPresetSheetItem&) const = default;
};

// An FX instance as the sheet knows it across rescans.
struct FxPresetInstanceKey {
    std::string trackGuid;
    std::string fxGuid;
    bool operator==(const FxPresetInstanceKey&) const = default;
};

// The status after a load that waits for its automation review: the panel's status, the
// automated targets with their policies, and the request to press Load again.
std::string fxPresetLoadReviewText(const std::string& status,
                                   const std::vector<FxPresetAutomationReview>& review);

class FxPresetSheetModel {
  public:
    explicit FxPresetSheetModel(ReaperProbePanel& panel);

    // The sheet appears: nothing armed, the library opened and listed, an empty status.
    void show();
    // Close: the panel's library is closed.
    void close();
    void refreshClicked();
    void selectInstance(std::optional<std::size_t> tag);
    void selectPreset(std::optional<std::size_t> tag);
    void nameTextChanged(const std::string& text);
    // A press of the operation with that tag; true when the sheet is to close (a load that
    // loaded).
    bool performOperation(int tag);

    const std::vector<FxPresetSheetItem>& instanceItems() const { return instanceItems_; }
    const std::vector<FxPresetSheetItem>& presetItems() const { return presetItems_; }
    // The selected item's tag, or none.
    std::optional<std::size_t> selectedInstance() const { return selectedInstance_; }
    std::optional<std::size_t> selectedPreset() const { return selectedPreset_; }
    const std::string& nameText() const { return name_; }
    // 0, or the tag of the armed operation.
    int pendingAction() const { return pending_.action; }
    const std::string& preferredPresetName() const { return preferredPresetName_; }
    const std::vector<std::size_t>& compatibleMemberRows() const { return compatibleMemberRows_; }

    const std::string& membersText() const { return membersText_; }
    // The name label and field and the members area are hidden.
    bool setupHidden() const { return setupHidden_; }
    const std::array<FxPresetSheetButton, kFxPresetOperationCount>& buttons() const {
        return buttons_;
    }
    const FxPresetSheetButton& button(int tag) const;

    const std::string& statusText() const { return status_; }
    bool statusShown() const { return !status_.empty(); }
    FxPresetStatusTone statusTone() const;
    bool compact() const { return compact_; }

  private:
    struct Pending {
        int action = 0;
        std::optional<FxPresetInstanceKey> instance;
        std::optional<std::filesystem::path> preset;
        std::string name;
        // Save As: the preset of that name it found, which the second press replaces.
        std::optional<std::filesystem::path> replaced;
        bool operator==(const Pending&) const = default;
    };

    void clearPending();
    void refreshWithStatus(const std::string& text);
    void refreshPresetChoices();
    void updateMembersAndButtons();
    void updateStatusLayout(bool statusShown);
    void disarmWhenLost();

    // The press's identities as a pending record of that tag.
    Pending pressOf(int tag, const std::optional<std::filesystem::path>& replaced) const;
    void setSelectedInstance(std::optional<std::size_t> index);
    void setSelectedPreset(std::optional<std::size_t> entry);
    std::optional<std::filesystem::path> presetPath(std::size_t entry) const;
    // The entry index of the instance's preset of exactly that name.
    std::optional<std::size_t> presetNamed(std::size_t instance, const std::string& name) const;
    bool libraryFaults() const;

    std::string performLoad(int tag, std::size_t instance, std::size_t preset, bool& closes);
    std::string performSaveAs(std::size_t instance);
    std::string performConfirmed(int tag, const char* armedStatus);

    ReaperProbePanel& panel_;
    std::vector<FxPresetSheetItem> instanceItems_;
    std::vector<FxPresetSheetItem> presetItems_;
    std::optional<std::size_t> selectedInstance_;
    std::optional<std::size_t> selectedPreset_;
    std::string name_;
    // The selection's identities, kept across rescans.
    std::optional<FxPresetInstanceKey> selectedInstanceKey_;
    std::optional<std::filesystem::path> selectedPresetPath_;
    Pending pending_;
    std::string preferredPresetName_;
    std::vector<std::size_t> compatibleMemberRows_;
    std::string membersText_;
    bool setupHidden_ = true;
    std::array<FxPresetSheetButton, kFxPresetOperationCount> buttons_;
    std::string status_;
    bool compact_ = false;
};

} // namespace tonvik::mac
