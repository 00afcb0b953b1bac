#import "mac/TonvikProbeView.h"
#import "mac/TonvikProbeWindowDelegate.h"
#import "mac/TonvikStrings.h"

#include "mac/ReaperProbePanelNativeWindow.h"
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

void ReaperProbePanelNativeWindow::open(ReaperProbePanel& panel) {
    panel_ = &panel;
    NSWindow* window = [[NSWindow alloc] initWithContentRect:kPanelContentRect
                                                   styleMask:kPanelWindowStyle
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    applyPanelWindowLook(window, panel);
    [window setReleasedWhenClosed:NO];
    [window setContentMinSize:kPanelMinimumContentSize];
    [window center];
    TonvikProbeView* view = [[TonvikProbeView alloc] initWithPanel:&panel];
    [window setContentView:view];
    [window makeFirstResponder:view];
    [view refreshFromPanel];
    [view release];
    TonvikProbeWindowDelegate* delegate = [[TonvikProbeWindowDelegate alloc] initWithPanel:&panel];
    [window setDelegate:delegate];
    window_ = window;
    delegate_ = delegate;
}

void ReaperProbePanelNativeWindow::renew() {
    NSWindow* window = static_cast<NSWindow*>(window_);
    applyPanelWindowLook(window, *panel_);
    [static_cast<TonvikProbeView*>([window contentView]) refreshFromPanel];
}

void ReaperProbePanelNativeWindow::show() {
    NSWindow* window = static_cast<NSWindow*>(window_);
    [window makeKeyAndOrderFront:nil];
    [window makeFirstResponder:[window contentView]];
}

void ReaperProbePanelNativeWindow::close() {
    if (window_ == nullptr) {
        return;
    }
    // The will-close notification forgets the window while it is closing.
    NSWindow* window = [static_cast<NSWindow*>(window_) retain];
    [window close];
    [window release];
}

void ReaperProbePanelNativeWindow::release() {
    TonvikProbeWindowDelegate* delegate = static_cast<TonvikProbeWindowDelegate*>(delegate_);
    [delegate detach];
    if (window_ != nullptr) {
        NSWindow* window = static_cast<NSWindow*>(window_);
        window_ = nullptr;
        [static_cast<TonvikProbeView*>([window contentView]) shutdown];
        [window setDelegate:nil];
        [window setContentView:nil];
        // AppKit is still inside the window's close: it goes once that has returned.
        [window autorelease];
    }
    if (delegate != nil) {
        delegate_ = nullptr;
        [delegate release];
    }
    panel_ = nullptr;
}

} // namespace tonvik
