#pragma once

// The panel opened in its real window over the fake host, and what the window tests read of it.

#import "mac/TonvikProbeView.h"
#import "mac/TonvikProbeWindowDelegate.h"

#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tonvik::mac::test {

struct PanelWindowScene : fixture::RunPanelScene {
    std::map<std::string, std::optional<double>> before;
    std::map<std::string, std::optional<double>> previewed;

    NSWindow* window() { return static_cast<NSWindow*>(access().nativeWindow()); }
    TonvikProbeView* view() { return static_cast<TonvikProbeView*>([window() contentView]); }

    // The Gain row writes over automation it could write, so that keeping a candidate asks first.
    void automateGain() {
        host.control(gainId()).automationWriteCapability = 1;
        ASSERT_TRUE(panel->setAdjustTargetAutomationPolicy(0, AutomationTargetPolicy::replaceAutomation));
    }

    // The run voted to its result and the result tried live in the project.
    void enterPreview() {
        before = hostValues();
        runToResult();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(panel->performPreviewAction(NativePanelPreviewAction::previewWinner, false))
            << snapshot().statusText;
        ASSERT_TRUE(panel->probeCandidateActive());
        previewed = hostValues();
        ASSERT_NE(previewed, before);
    }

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
        if ([window isVisible] && [[window delegate] isKindOfClass:[TonvikProbeWindowDelegate class]]) {
            ++count;
        }
    }
    return count;
}

} // namespace tonvik::mac::test
