// Loading and unloading the extension, its action, its menu item and its command hooks, as
// REAPER sees them: registrations, menus, windows and the commands that reach REAPER.

#include "tests/extension/ExtensionLibrary.h"

#include <algorithm>

namespace tonvik::shell::test {

namespace {

using Registrations = std::vector<std::string>;

const Registrations kLoaded = {"custom_action", "projectconfig",  "hookcommand2",
                               "hookcommand",   "hookcustommenu", "timer"};

bool executed(const standin::ReaperStandin& host, int command) {
    const auto& commands = host.executedCommands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

std::size_t panelWindows() {
    return windowsTitled("Tonvik Panel").size();
}

class ExtensionEntryTest : public ExtensionTest {
  protected:
    // The action is the extension's: REAPER never runs it itself.
    bool panelWindowsBecome(std::size_t count) {
        EXPECT_FALSE(executed(host, openPanelCommand()));
        return screen.runUntil([count] { return panelWindows() == count; }, 5.0);
    }
};

TEST_F(ExtensionEntryTest, ARecordItCannotUseIsRefusedWithoutARegistration) {
    struct Case {
        const char* what;
        void (*damage)(reaper_plugin_info_t&);
    };
    const Case cases[] = {
        {"an older API version", [](reaper_plugin_info_t& r) { r.caller_version = 0x20D; }},
        {"no GetFunc", [](reaper_plugin_info_t& r) { r.GetFunc = nullptr; }},
        {"no Register", [](reaper_plugin_info_t& r) { r.Register = nullptr; }},
    };
    for (const Case& c : cases) {
        reaper_plugin_info_t record = *host.api();
        c.damage(record);
        EXPECT_EQ(load(&record), 0) << c.what;
        // Neither a registration nor an unregistration: nothing was stored to undo.
        EXPECT_EQ(host.callCount("Register"), 0) << c.what;
        EXPECT_TRUE(host.registrationLog().empty()) << c.what;
    }
    EXPECT_EQ(unload(), 0);
}

TEST_F(ExtensionEntryTest, AFailedHookRegistrationUnregistersExactlyWhatWasRegistered) {
    host.failCall("Register", 3); // "hookcommand2"
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(host.registrationLog(),
              (Registrations{"custom_action", "projectconfig", "hookcommand2", "hookcommand",
                             "-hookcommand", "-projectconfig", "-custom_action"}));
    for (const std::string& name : kLoaded) {
        EXPECT_EQ(host.registrationCount(name), 0) << name;
    }
    EXPECT_FALSE(host.extensionsMenuAdded());
}

TEST_F(ExtensionEntryTest, AnyFailedRegistrationLeavesNothingRegistered) {
    // The five registrations of the load, then the window lock's timer, which the load does
    // without.
    for (int failing = 1; failing <= 6; ++failing) {
        host.failCall("Register", failing);
        EXPECT_EQ(load(), failing <= 5 ? 0 : 1) << failing;
        unload();
        for (const std::string& name : kLoaded) {
            EXPECT_EQ(host.registrationCount(name), 0) << name << " after failing " << failing;
        }
        host.clearCallFaults();
    }
}

TEST_F(ExtensionEntryTest, LoadUnloadAndLoadAgainLeaveTheActionWorking) {
    for (int round = 0; round < 2; ++round) {
        const std::size_t logStart = host.registrationLog().size();
        ASSERT_EQ(load(), 1) << round;
        EXPECT_EQ(registrationsSince(logStart), kLoaded) << round;
        EXPECT_TRUE(host.extensionsMenuAdded());
        ASSERT_NE(screen.openExtensionsMenu(), nullptr);
        ASSERT_TRUE(screen.chooseExtensionsMenuItem(kPanelMenuItem)) << round;
        EXPECT_TRUE(panelWindowsBecome(1)) << round;

        EXPECT_EQ(unload(), 0);
        for (const std::string& name : kLoaded) {
            EXPECT_EQ(host.registrationCount(name), 0) << name << " " << round;
        }
        // The panel goes with the library's registrations, its window first.
        EXPECT_TRUE(panelWindowsBecome(0)) << round;
        EXPECT_EQ(host.namedCommandLookup(kOpenPanelAction), 0);
    }
}

TEST_F(ExtensionEntryTest, ASecondEntryWhileLoadedRegistersNothingAndTheUnloadTakesAllBack) {
    ASSERT_EQ(load(), 1);
    const std::size_t logStart = host.registrationLog().size();
    EXPECT_EQ(load(), 1);
    EXPECT_TRUE(registrationsSince(logStart).empty());
    EXPECT_EQ(unload(), 0);
    for (const std::string& name : kLoaded) {
        EXPECT_EQ(host.registrationCount(name), 0) << name;
    }
}

TEST_F(ExtensionEntryTest, WithoutTheExtensionsMenuTheActionStillLoads) {
    host.removeFunction("AddExtensionsMainMenu");
    ASSERT_EQ(load(), 1);
    EXPECT_NE(openPanelCommand(), 0);
    EXPECT_EQ(screen.openExtensionsMenu(), nullptr);
    host.runCommand(openPanelCommand(), 0);
    EXPECT_TRUE(panelWindowsBecome(1));
    unload();
    const Registrations& log = host.registrationLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "hookcustommenu"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "-hookcustommenu"), 0);
}

TEST_F(ExtensionEntryTest, OnlyTheFirstBuildOfTheMainExtensionsMenuGetsTheItem) {
    ASSERT_EQ(load(), 1);
    struct Case {
        const char* menuId;
        int flag;
        std::size_t items;
    };
    const Case cases[] = {
        {"Main extensions", 0, 1},  {"Main extensions", 1, 0}, // a later show of the menu
        {"Main extensions ", 0, 0}, {"main extensions", 0, 0}, {"Main file", 0, 0}, {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        NSMenu* menu = [[[NSMenu alloc] initWithTitle:@"Extensions"] autorelease];
        host.buildCustomMenu(c.menuId, reinterpret_cast<HMENU>(menu), c.flag);
        EXPECT_EQ(static_cast<std::size_t>([menu numberOfItems]), c.items)
            << (c.menuId == nullptr ? "null" : c.menuId) << " " << c.flag;
    }
    host.buildCustomMenu("Main extensions", nullptr, 0);

    // REAPER's own menu, opened twice: one item, which carries the action's command.
    screen.openExtensionsMenu();
    NSMenu* menu = static_cast<NSMenu*>(screen.openExtensionsMenu());
    EXPECT_EQ(screen.extensionsMenuTitles(), std::vector<std::string>{kPanelMenuItem});
    EXPECT_EQ([[menu itemAtIndex:0] tag], openPanelCommand());
}

TEST_F(ExtensionEntryTest, RunningTheActionTwiceRaisesTheOneWindow) {
    ASSERT_EQ(load(), 1);
    screen.openExtensionsMenu();
    ASSERT_TRUE(screen.chooseExtensionsMenuItem(kPanelMenuItem));
    ASSERT_TRUE(panelWindowsBecome(1));
    NSWindow* first = windowsTitled("Tonvik Panel").front();
    [static_cast<NSWindow*>(screen.mainWindow()) makeKeyAndOrderFront:nil];
    host.runCommand(openPanelCommand(), 0);
    screen.run(0.2);
    ASSERT_EQ(panelWindows(), 1u);
    EXPECT_EQ(windowsTitled("Tonvik Panel").front(), first);
    // The action is the extension's: REAPER never runs it itself.
    EXPECT_FALSE(executed(host, openPanelCommand()));
}

TEST_F(ExtensionEntryTest, OtherCommandsReachReaper) {
    ASSERT_EQ(load(), 1);
    const int others[] = {openPanelCommand() + 1, 0, 1016, 1007, 40044};
    for (const int command : others) {
        host.runCommand(command, 0);
        EXPECT_TRUE(executed(host, command)) << command;
    }
    // With the panel open but no audition owning the output, transport starts pass as well.
    host.runCommand(openPanelCommand(), 0);
    ASSERT_TRUE(panelWindowsBecome(1));
    host.runCommand(40044, 0); // stops
    host.playState = 0;
    const std::size_t before = host.executedCommands().size();
    host.runCommand(1007, 0);
    EXPECT_EQ(host.executedCommands().size(), before + 1);
    EXPECT_EQ(host.playState, 1);
}

} // namespace

} // namespace tonvik::shell::test
