#pragma once

#include "model/AdjustTargetList.h"
#include "model/FxInstance.h"
#include "model/HostAdapter.h"
#include "presets/FxPresetLoadCommit.h"
#include "presets/FxPresetLoadPreflight.h"
#include "presets/FxTargetPresetLibrary.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

// Under the host's user resource path.
inline constexpr std::string_view kFxTargetPresetResourceDirectory = "Tonvik/FX Target Presets";
inline constexpr std::string_view kFactoryPresetTemplatePath =
    "Tonvik/Factory Preset Templates/Tone Finder with LP and HP.json";

// The one object through which the panel works with FX Target Presets: the FX instances that
// can be sources and destinations, the library folder with its last scan, and the Load
// Recovery record after a load whose rollback failed. While that record is held, nothing
// writes a preset or loads one; only a successful retry or an accepted current state ends it.
//
// Entries and instances are taken by value: they are usually elements of this controller's
// own lists, which the operation's own refresh replaces.
class FxTargetPresetController {
  public:
    explicit FxTargetPresetController(HostAdapter& host) : host_(host) {}
    FxTargetPresetController(const FxTargetPresetController&) = delete;
    FxTargetPresetController& operator=(const FxTargetPresetController&) = delete;

    // As the host listed them at the last refresh.
    const std::vector<FxInstanceReference>& instances() const { return instances_; }
    const FxPresetLibraryScan& lastScan() const { return lastScan_; }
    const std::optional<FxPresetLoadRecovery>& loadRecovery() const { return loadRecovery_; }

    // Lists the instances again and rescans the library; false without a resource path.
    bool refresh();

    // The rows of the list a new preset of the instance would hold, in list order.
    std::vector<std::size_t> defaultMemberRows(FxInstanceReference instance,
                                               const AdjustTargetList& targets) const;
    // The members of the entry's preset that would each load on the destination alone.
    std::vector<std::size_t> compatibleMemberRows(FxPresetLibraryEntry entry,
                                                  FxInstanceReference destination,
                                                  const AdjustTargetList& targets);

    FxPresetLibraryMutationResult saveAs(FxInstanceReference source,
                                         const AdjustTargetList& targets, const std::string& name);
    // Keeps the entry's name.
    FxPresetLibraryMutationResult replace(FxPresetLibraryEntry entry, FxInstanceReference source,
                                          const AdjustTargetList& targets);
    FxPresetLibraryMutationResult rename(FxPresetLibraryEntry entry, const std::string& newName);
    FxPresetLibraryMutationResult erase(FxPresetLibraryEntry entry, bool confirmed);

    // No subset members: a full load; otherwise exactly those members, in that order. The
    // review flag is handed on and means nothing yet.
    FxPresetLoadPreflightResult preflightLoad(FxPresetLibraryEntry entry,
                                              FxInstanceReference destination,
                                              const AdjustTargetList& targets,
                                              bool runOrPreviewActive, bool reviewConfirmed,
                                              const std::vector<std::size_t>& subsetMembers);
    // Refuses a preset file changed since the preflight before anything is touched; a load
    // whose rollback stays incomplete leaves Load Recovery held.
    FxPresetLoadCommitResult commitLoad(const FxPresetLoadPreflightResult& preflight,
                                        const AdjustTargetList& targets);
    bool retryRestore();
    bool acceptCurrentState(bool confirmed);
    // The project of the interrupted load was closed: nothing is left to restore. No host call.
    void forgetLoadRecovery() { loadRecovery_.reset(); }

    // "Tone Finder with LP and HP" for a ReaEQ destination, from the template the installer
    // placed; none when no factory preset is offered for the destination.
    std::optional<FxPresetLibraryMutationResult>
    materializeFactoryPreset(FxInstanceReference destination);

  private:
    // A library exists, made by a refresh when there was none.
    bool libraryAvailable();
    // Why no preset may be written now: Load Recovery, or no library.
    std::optional<FxPresetLibraryMutationResult> libraryWriteRefusal();
    // A new preset from the source's targets, or with replaced, that entry's new version.
    FxPresetLibraryMutationResult savePreset(const FxInstanceReference& source,
                                             const AdjustTargetList& targets,
                                             const std::string& name,
                                             const FxPresetLibraryEntry* replaced);

    HostAdapter& host_;
    std::optional<FxTargetPresetLibrary> library_;
    std::vector<FxInstanceReference> instances_;
    FxPresetLibraryScan lastScan_;
    std::optional<FxPresetLoadRecovery> loadRecovery_;
};

} // namespace tonvik
