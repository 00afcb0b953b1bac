#pragma once

// The extension library as REAPER loads it: opened once for the whole program (REAPER never
// closes it either), entered with the simulated host's record, unloaded by the entry with a
// null record. Each test has a host of its own, a screen of REAPER's windows and menus over
// it, and unloads whatever it loaded when it ends.

#import <AppKit/AppKit.h>

#include "extension/FixedPreparationSeedEntry.h"
#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/appkit/StandinReaperScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik::shell::test {

inline constexpr const char* kOpenPanelAction = "TONVIK_OPEN_PANEL";
inline constexpr const char* kPanelMenuItem = "Open Tonvik Panel";

// Whether the library opened and exports ReaperPluginEntry.
bool extensionOpened();
// ReaperPluginEntry with the record: a load, or with null an unload.
int enterExtension(reaper_plugin_info_t* record);
// The library's way in that fixes the preparations' seed; null when it exports none.
FixedPreparationSeedEntry fixedPreparationSeedEntry();

// The visible windows of this process whose title begins with the text.
std::vector<NSWindow*> windowsTitled(const std::string& prefix);

class ExtensionTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // ReaperPluginEntry with the host's record (or the one given) and with null.
    int load(reaper_plugin_info_t* record = nullptr);
    int unload();

    int openPanelCommand() const { return host.namedCommandLookup(kOpenPanelAction); }
    // Entries of the registration log from the given one on.
    std::vector<std::string> registrationsSince(std::size_t first) const;

    NSAutoreleasePool* pool_ = nil;
    standin::ReaperStandin host;
    standin::StandinReaperScreen screen{host};
    ReaProject* project = nullptr;
    bool loaded_ = false;
};

} // namespace tonvik::shell::test
