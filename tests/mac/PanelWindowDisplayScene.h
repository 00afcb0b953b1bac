#pragma once

// The panel opened in its real window over the fake host, and what the window tests read of it.

#import "mac/TonvikProbeView.h"
#import "mac/TonvikProbeWindowDelegate.h"

#include "mac/ReaperProbePanelNativeWindow.h"
#include "tests/mac/PanelWindowScene.h"

#include <gtest/gtest.h>

namespace tonvik::mac::test {

struct PanelWindowDisplayScene : fixture::PanelWindowScene {
    NSWindow* window() {
        const auto& native = dynamic_cast<const ReaperProbePanelNativeWindow&>(access().window());
        return static_cast<NSWindow*>(native.nativeWindow());
    }
    TonvikProbeView* view() { return static_cast<TonvikProbeView*>([window() contentView]); }

    // REAPER moved to the other tab, which cannot be left again: the panel refuses its commands.
    void blockTheSwitch() {
        host.refusedActivation = kOwning;
        host.switchToProject(kOther);
        panel->notifyProjectLifecycleChange();
        ASSERT_TRUE(panel->refreshProjectStateIfChanged(false));
        ASSERT_TRUE(panel->projectSwitchBlocked());
    }
};

// The visible windows whose delegate is a panel window delegate.
inline NSUInteger visiblePanelWindows() {
    NSUInteger count = 0;
    for (NSWindow* window in [NSApp windows]) {
        if ([window isVisible] &&
            [[window delegate] isKindOfClass:[TonvikProbeWindowDelegate class]]) {
            ++count;
        }
    }
    return count;
}

} // namespace tonvik::mac::test
