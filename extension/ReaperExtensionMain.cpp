// The extension's entry and the callbacks it hands to REAPER: the panel action, the command
// hooks, the Extensions-menu hook, the project-config callbacks that carry the adjust targets
// through REAPER's undo, and the timer that writes an undone list back. Nothing but
// registrations happens at load: the panel and its host adapter are made on the first run of
// the action. All of it runs on REAPER's main thread. Beside the entry the library exports the
// fixed preparation seed's way in, which only a host program other than REAPER calls.

#include "extension/FixedPreparationSeedEntry.h"
#include "extension/ReaperNormGainWindow.h"
#include "mac/MacExtensionMenu.h"
#include "mac/ReaperProbePanelNativeWindow.h"
#include "panel/ReaperProbePanel.h"
#include "reaper/ReaperExtensionApi.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionPlayback.h"
#include "reaper/projectstate/ReaperProjectUndoState.h"

#include <cstring>
#include <memory>
#include <optional>

namespace tonvik {

namespace {

bool processProjectExtensionLine(const char* line, ProjectStateContext* context, bool isUndo,
                                 project_config_extension_t* registration);
void saveProjectExtensionConfig(ProjectStateContext* context, bool isUndo,
                                project_config_extension_t* registration);
void beginLoadProjectState(bool isUndo, project_config_extension_t* registration);

custom_action_register_t g_openPanelAction{0, "TONVIK_OPEN_PANEL", "Tonvik: Open Panel", nullptr};
project_config_extension_t g_projectConfig{
    &processProjectExtensionLine, &saveProjectExtensionConfig, &beginLoadProjectState, nullptr};

reaper_plugin_info_t* g_record = nullptr;
void* g_instance = nullptr;
int g_commandId = 0;
bool g_projectConfigRegistered = false;
bool g_hookCommand2Registered = false;
bool g_hookCommandRegistered = false;
bool g_hookCustomMenuRegistered = false;
bool g_timerRegistered = false;
// Also destroyed by the library's static destruction when REAPER never unloads it.
std::unique_ptr<ReaperProbePanel> g_panel;
// Given by a host program for the panel of this load; never under REAPER.
std::optional<std::uint64_t> g_fixedSeed;

bool registerName(const char* name, void* info) {
    return g_record->Register(name, info) != 0;
}

template <typename Function> void* callbackPointer(Function function) {
    return reinterpret_cast<void*>(function);
}

// --- Undo states and the write-back timer ---

void applyPendingProjectUndoState() {
    if (g_record == nullptr) {
        return;
    }
    const bool written = applyPendingAdjustTargetsUndoState(*g_record);
    if (!hasPendingAdjustTargetsUndoState()) {
        g_record->Register("-timer", callbackPointer(&applyPendingProjectUndoState));
        g_timerRegistered = false;
    }
    if (written && g_panel) {
        g_panel->notifyProjectUndo();
    }
}

bool processProjectExtensionLine(const char* line, ProjectStateContext* context, bool isUndo,
                                 project_config_extension_t* /*registration*/) {
    if (context == nullptr || g_record == nullptr) {
        return false;
    }
    if (!processAdjustTargetsUndoStateLine(*g_record, line, context, isUndo)) {
        return false;
    }
    if (hasPendingAdjustTargetsUndoState() && !g_timerRegistered) {
        g_timerRegistered = registerName("timer", callbackPointer(&applyPendingProjectUndoState));
        // REAPER is still rebuilding the project, but waiting for a timer that never comes
        // would lose the undone list.
        if (!g_timerRegistered && applyPendingAdjustTargetsUndoState(*g_record) && g_panel) {
            g_panel->notifyProjectUndo();
        }
    }
    return true;
}

void saveProjectExtensionConfig(ProjectStateContext* context, bool isUndo,
                                project_config_extension_t* /*registration*/) {
    if (context != nullptr && g_record != nullptr) {
        saveAdjustTargetsUndoState(*g_record, context, isUndo);
    }
}

void beginLoadProjectState(bool isUndo, project_config_extension_t* /*registration*/) {
    if (g_record != nullptr) {
        beginAdjustTargetsProjectLoad(*g_record, isUndo);
    }
    if (!g_panel) {
        return;
    }
    if (isUndo) {
        g_panel->notifyProjectUndo();
    } else {
        g_panel->notifyProjectLifecycleChange();
    }
}

// --- Commands and the menu ---

bool hookCommand(KbdSectionInfo* /*section*/, int command, int /*value*/, int /*valueHighRes*/,
                 int /*relativeMode*/, HWND /*window*/) {
    if (command == 0 || command != g_commandId) {
        return false;
    }
    if (!g_panel) {
        g_panel = std::make_unique<ReaperProbePanel>(
            *g_record, g_instance, makeReaperHostAdapter(*g_record),
            std::make_unique<ReaperProbePanelNativeWindow>(), g_fixedSeed);
    }
    g_panel->showOrRaise(TonvikPanelSurface::product);
    return true;
}

// While the audition hand-off holds REAPER's output, a transport start from stopped first lets
// the panel prepare the audition it will play.
bool hookTransportCommand(int command, int /*flag*/) {
    if (command != reaperapi::kTransportPlayStop && command != reaperapi::kTransportPlay) {
        return false;
    }
    if (!g_panel || !g_panel->auditionRoutingHandoffActive()) {
        return false;
    }
    const auto getPlayState =
        g_record == nullptr ? nullptr : reaperapi::fetch<reaperapi::GetPlayState>(*g_record);
    if (getPlayState == nullptr) {
        return false;
    }
    if (getPlayState() != 0 || auditionTransportStartGuardBypassDepth != 0) {
        return false;
    }
    if (g_panel->prepareAuditionTransportStart()) {
        return false;
    }
    // Held while the hand-off still stands; let through when it ended meanwhile.
    return g_panel->auditionRoutingHandoffActive();
}

void hookCustomMenu(const char* menuId, HMENU menu, int flag) {
    if (menu == nullptr || menuId == nullptr || flag != 0 ||
        std::strcmp(menuId, "Main extensions") != 0 || g_commandId == 0) {
        return;
    }
    appendMacExtensionMenuItem(menu, g_commandId);
}

// --- Load and unload ---

void unregisterHooks() {
    if (g_hookCommand2Registered) {
        g_record->Register("-hookcommand2", callbackPointer(&hookCommand));
    }
    if (g_hookCommandRegistered) {
        g_record->Register("-hookcommand", callbackPointer(&hookTransportCommand));
    }
    if (g_hookCustomMenuRegistered) {
        g_record->Register("-hookcustommenu", callbackPointer(&hookCustomMenu));
    }
    g_hookCommand2Registered = false;
    g_hookCommandRegistered = false;
    g_hookCustomMenuRegistered = false;
}

// Pending undo texts stay: they belong to projects, not to this load. A fixed seed goes with it.
void unregisterExtension() {
    if (g_record == nullptr) {
        return;
    }
    unregisterHooks();
    if (g_timerRegistered) {
        g_record->Register("-timer", callbackPointer(&applyPendingProjectUndoState));
        g_timerRegistered = false;
    }
    if (g_projectConfigRegistered) {
        g_record->Register("-projectconfig", &g_projectConfig);
        g_projectConfigRegistered = false;
    }
    if (g_commandId != 0) {
        g_record->Register("-custom_action", &g_openPanelAction);
    }
    shutdownNormGainWindowLock();
    // The global is empty before the panel goes, so nothing reached from its destructor
    // finds a half-destroyed panel.
    std::unique_ptr<ReaperProbePanel> panel = std::move(g_panel);
    panel.reset();
    g_record = nullptr;
    g_instance = nullptr;
    g_commandId = 0;
    g_fixedSeed.reset();
}

bool registerCommandHooks() {
    // Both are attempted before either result counts.
    g_hookCommand2Registered = registerName("hookcommand2", callbackPointer(&hookCommand));
    g_hookCommandRegistered = registerName("hookcommand", callbackPointer(&hookTransportCommand));
    return g_hookCommand2Registered && g_hookCommandRegistered;
}

// Without the Extensions menu the action stays in REAPER's action list: no failure.
bool registerExtensionsMenu() {
    const auto addExtensionsMainMenu =
        reaperapi::fetch<reaperapi::AddExtensionsMainMenu>(*g_record);
    if (addExtensionsMainMenu == nullptr) {
        return true;
    }
    g_hookCustomMenuRegistered = registerName("hookcustommenu", callbackPointer(&hookCustomMenu));
    if (!g_hookCustomMenuRegistered) {
        return false;
    }
    addExtensionsMainMenu();
    return true;
}

bool registerExtension() {
    g_commandId = g_record->Register("custom_action", &g_openPanelAction);
    if (g_commandId == 0) {
        return false;
    }
    g_projectConfigRegistered = registerName("projectconfig", &g_projectConfig);
    return g_projectConfigRegistered && registerCommandHooks() && registerExtensionsMenu();
}

int loadExtension(void* instance, reaper_plugin_info_t* record) {
    if (record->caller_version != kReaperPluginVersion || record->GetFunc == nullptr ||
        record->Register == nullptr) {
        return 0;
    }
    // One load holds one set of registrations: a second entry while loaded adds none, so the
    // unload takes back every one.
    if (g_record != nullptr) {
        return 1;
    }
    g_record = record;
    g_instance = instance;
    if (!registerExtension()) {
        unregisterExtension();
        return 0;
    }
    initializeNormGainWindowLock(*record);
    return 1;
}

} // namespace

} // namespace tonvik

extern "C" [[gnu::visibility("default")]] int ReaperPluginEntry(void* instance,
                                                                reaper_plugin_info_t* record) {
    if (record == nullptr) {
        tonvik::unregisterExtension();
        return 0;
    }
    tonvik::reaperapi::functionSetChanged();
    return tonvik::loadExtension(instance, record);
}

extern "C" [[gnu::visibility("default")]] int TonvikFixPreparationSeed(std::uint64_t seed) {
    if (tonvik::g_panel) {
        return 0;
    }
    tonvik::g_fixedSeed = seed;
    return 1;
}
