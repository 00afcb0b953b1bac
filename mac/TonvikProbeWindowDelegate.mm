#import "mac/TonvikProbeWindowDelegate.h"

#import "mac/ProductAlertContentMac.h"
#import "mac/TonvikProbeView.h"

#include "mac/logic/PanelCloseConfirmation.h"
#include "mac/logic/PanelFocusCheck.h"
#include "panel/ReaperProbePanel.h"

namespace {

using tonvik::mac::PanelKeyWindow;

PanelKeyWindow keyWindowOf(NSWindow* panelWindow) {
    // A window off the screen (an alert that has just closed, before the window manager moved
    // the focus on) is not where the user went.
    NSWindow* key = [NSApp keyWindow];
    if (key == nil || ![key isVisible]) {
        return PanelKeyWindow::none;
    }
    if (key == panelWindow) {
        return PanelKeyWindow::panelWindow;
    }
    if ([[key delegate] isKindOfClass:[TonvikProbeWindowDelegate class]]) {
        return PanelKeyWindow::panelDelegate;
    }
    return PanelKeyWindow::other;
}

tonvik::mac::PanelFocusWindowState focusWindowState(NSWindow* window) {
    return {.windowVisible = [window isVisible] == YES,
            .modalWindowShown = [NSApp modalWindow] != nil,
            .sheetAttached = [window attachedSheet] != nil,
            .keyWindow = keyWindowOf(window)};
}

} // namespace

@implementation TonvikProbeWindowDelegate

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel {
    if ((self = [super init])) {
        _panel = panel;
    }
    return self;
}

- (void)dealloc {
    [NSObject cancelPreviousPerformRequestsWithTarget:self];
    [super dealloc];
}

- (void)windowWillClose:(NSNotification*)notification {
    (void)notification;
    if (_panel == nullptr) {
        return;
    }
    // The panel releases this delegate while it forgets the window.
    [[self retain] autorelease];
    _panel->markNativePanelClosed();
}

- (void)windowDidBecomeKey:(NSNotification*)notification {
    (void)notification;
    if (_panel != nullptr) {
        _panel->notifyPanelFocusReturned();
    }
}

- (void)windowDidResignKey:(NSNotification*)notification {
    // AppKit knows the new key window on the next turn of the run loop; only the latest check
    // stays asked for.
    [NSObject cancelPreviousPerformRequestsWithTarget:self];
    [self performSelector:@selector(checkFocus:) withObject:[notification object] afterDelay:0];
}

- (BOOL)windowShouldClose:(id)sender {
    (void)sender;
    if (_panel == nullptr) {
        return YES;
    }
    return tonvik::mac::panelWindowShouldClose(*_panel, modalProductAlertRunner()) ? YES : NO;
}

- (void)detach {
    [NSObject cancelPreviousPerformRequestsWithTarget:self];
    _panel = nullptr;
}

- (void)checkFocus:(NSWindow*)window {
    using namespace tonvik::mac;
    const PanelFocusWarning warning =
        panelFocusWarning(panelFocusCheckState(_panel, focusWindowState(window)));
    if (warning == PanelFocusWarning::none) {
        return;
    }
    // The window, and with it this delegate, can be closed while the alert runs.
    [[self retain] autorelease];
    [[window retain] autorelease];
    const long answer = runProductAlertModally(panelFocusWarningAlert(warning));
    const PanelFocusAnswer decided = panelFocusAnswer(warning, answer, _panel != nullptr);
    if (!decided.refreshView) {
        return;
    }
    performPanelFocusAnswer(*_panel, decided, modalProductAlertRunner());
    if ([[window contentView] isKindOfClass:[TonvikProbeView class]]) {
        [static_cast<TonvikProbeView*>([window contentView]) refreshFromPanel];
    }
}

@end
