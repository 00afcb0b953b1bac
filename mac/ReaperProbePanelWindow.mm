// The panel's window: opened on the first run of the panel action, raised on every later one,
// and forgotten, with its views, once it closes. The steps that need no window are the panel's
// own, shared with the window-less panel of the tests.

#import "mac/TonvikProbeView.h"
#import "mac/TonvikProbeWindowDelegate.h"
#import "mac/TonvikStrings.h"

#include "panel/ReaperProbePanel.h"

#include <string>

namespace tonvik {

namespace {

constexpr NSUInteger kPanelWindowStyle =
    NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskResizable;
const NSRect kPanelContentRect = {{0, 0}, {620, 586}}; // 560 plus the menu strip's 26
const NSSize kPanelMinimumContentSize = {390, 476};    // 450 plus the menu strip's 26

NSString* panelWindowTitle(const ReaperProbePanel& panel) {
    const std::string title =
        std::string(panel.surfaceTitle()) + " - " + std::string(ReaperProbePanel::buildStamp());
    return tonvik::mac::ns(title);
}

// Level, appearance and title, given on creation and again on every raise.
void applyPanelWindowLook(NSWindow* window, const ReaperProbePanel& panel) {
    [window setLevel:NSFloatingWindowLevel];
    [window setAppearance:[NSAppearance appearanceNamed:NSAppearanceNameDarkAqua]];
    [window setTitle:panelWindowTitle(panel)];
}

} // namespace

bool ReaperProbePanel::showOrRaise(TonvikPanelSurface surface) {
    beginShowOrRaise(surface);
    if (nativeWindow_ != nullptr) {
        NSWindow* window = static_cast<NSWindow*>(nativeWindow_);
        applyPanelWindowLook(window, *this);
        reloadTargetsForRaise();
        TonvikProbeView* view = static_cast<TonvikProbeView*>([window contentView]);
        [view refreshFromPanel];
        [window makeKeyAndOrderFront:nil];
        [window makeFirstResponder:view];
        return true;
    }
    reloadAdjustTargetsFromProject();
    NSWindow* window = [[NSWindow alloc] initWithContentRect:kPanelContentRect
                                                   styleMask:kPanelWindowStyle
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    applyPanelWindowLook(window, *this);
    [window setReleasedWhenClosed:NO];
    [window setContentMinSize:kPanelMinimumContentSize];
    [window center];
    TonvikProbeView* view = [[TonvikProbeView alloc] initWithPanel:this];
    [window setContentView:view];
    [window makeFirstResponder:view];
    [view refreshFromPanel];
    [view release];
    TonvikProbeWindowDelegate* delegate = [[TonvikProbeWindowDelegate alloc] initWithPanel:this];
    [window setDelegate:delegate];
    adoptNativeWindow(window, delegate);
    [window makeKeyAndOrderFront:nil];
    return true;
}

void ReaperProbePanel::close() {
    if (nativeWindow_ == nullptr) {
        return;
    }
    // The will-close notification forgets the window while it is closing.
    NSWindow* window = [static_cast<NSWindow*>(nativeWindow_) retain];
    [window close];
    [window release];
}

void ReaperProbePanel::markNativePanelClosed() {
    TonvikProbeWindowDelegate* delegate =
        static_cast<TonvikProbeWindowDelegate*>(nativeWindowDelegate_);
    [delegate detach];
    forgetClosedWindowState();
    if (nativeWindow_ != nullptr) {
        NSWindow* window = static_cast<NSWindow*>(nativeWindow_);
        nativeWindow_ = nullptr;
        [static_cast<TonvikProbeView*>([window contentView]) shutdown];
        [window setDelegate:nil];
        [window setContentView:nil];
        // AppKit is still inside the window's close: it goes once that has returned.
        [window autorelease];
    }
    if (delegate != nil) {
        nativeWindowDelegate_ = nullptr;
        [delegate release];
    }
    finishNativePanelClosed();
}

} // namespace tonvik
