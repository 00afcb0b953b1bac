#include "runner/PanelSurface.h"

#import <AppKit/AppKit.h>

#import "mac/TonvikAdjustTargetRowsView.h"
#import "standin/appkit/TonvikSyntheticEvents.h"

#include <functional>

namespace tonvik::host {

namespace {

NSWindow* asWindow(void* window) {
    return static_cast<NSWindow*>(window);
}

bool shown(NSView* view) {
    return [view window] != nil && ![view isHiddenOrHasHiddenAncestor];
}

NSView* findView(NSView* root, const std::function<bool(NSView*)>& matches) {
    if (matches(root)) {
        return root;
    }
    for (NSView* subview in [root subviews]) {
        if (NSView* found = findView(subview, matches)) {
            return found;
        }
    }
    return nil;
}

std::string characters(unichar key) {
    return [[NSString stringWithCharacters:&key length:1] UTF8String];
}

} // namespace

PanelSurface::Application::Application() : pool_([[NSAutoreleasePool alloc] init]) {
    [NSApplication sharedApplication];
}

PanelSurface::Application::~Application() {
    [static_cast<NSAutoreleasePool*>(pool_) release];
}

std::string PanelSurface::leftArrowCharacters() {
    return characters(NSLeftArrowFunctionKey);
}
std::string PanelSurface::rightArrowCharacters() {
    return characters(NSRightArrowFunctionKey);
}

void* PanelSurface::findWindow(const std::string& titlePrefix) {
    NSString* prefix = [NSString stringWithUTF8String:titlePrefix.c_str()];
    for (NSWindow* window in [NSApp windows]) {
        if ([window isVisible] && [[window title] hasPrefix:prefix]) {
            return window;
        }
    }
    return nullptr;
}

void* PanelSurface::button(const std::string& titlePrefix) const {
    NSString* prefix = [NSString stringWithUTF8String:titlePrefix.c_str()];
    return findView([asWindow(window_) contentView], [prefix](NSView* view) {
        return [view isKindOfClass:[NSButton class]] && shown(view) &&
               [static_cast<NSButton*>(view) isEnabled] &&
               [[static_cast<NSButton*>(view) title] hasPrefix:prefix];
    });
}

namespace {

// The texts of the window's shown views of the class, in view order, one a line; text views
// give their string, text fields their value.
std::string shownTextsOf(void* window, Class kind) {
    std::string texts;
    findView([asWindow(window) contentView], [&texts, kind](NSView* view) {
        if ([view isKindOfClass:kind] && shown(view)) {
            NSString* string = [view isKindOfClass:[NSTextView class]]
                                   ? [static_cast<NSTextView*>(view) string]
                                   : [static_cast<NSTextField*>(view) stringValue];
            const char* text = [string UTF8String];
            texts += text != nullptr ? text : "";
            texts += '\n';
        }
        return false;
    });
    return texts;
}

} // namespace

std::string PanelSurface::shownTexts() const {
    return shownTextsOf(window_, [NSTextField class]);
}

std::string PanelSurface::statusTexts() const {
    return shownTextsOf(window_, [NSTextView class]);
}

void* PanelSurface::buttonOfClass(const char* className) const {
    Class wanted = NSClassFromString([NSString stringWithUTF8String:className]);
    return findView([asWindow(window_) contentView], [wanted](NSView* view) {
        return wanted != nil && [view isKindOfClass:wanted] && shown(view);
    });
}

bool PanelSurface::checked(void* button) {
    return [static_cast<NSButton*>(button) state] == NSControlStateValueOn;
}

void PanelSurface::click(void* button) const {
    NSView* view = static_cast<NSView*>(button);
    [NSApp postEvent:tonvikMouseEvent(NSLeftMouseDown, view) atStart:NO];
    [NSApp postEvent:tonvikMouseEvent(NSLeftMouseUp, view) atStart:NO];
}

void PanelSurface::key(std::uint16_t keyCode, const std::string& characters) const {
    NSString* text = [NSString stringWithUTF8String:characters.c_str()];
    [NSApp postEvent:[NSEvent keyEventWithType:NSKeyDown
                                            location:NSZeroPoint
                                       modifierFlags:0
                                           timestamp:0
                                        windowNumber:[asWindow(window_) windowNumber]
                                             context:nil
                                          characters:text
                         charactersIgnoringModifiers:text
                                           isARepeat:NO
                                             keyCode:keyCode]
             atStart:NO];
}

std::size_t PanelSurface::rowIndex(const std::string& rowId) const {
    NSView* view = static_cast<NSView*>(rowsView());
    if (view == nil) {
        return static_cast<std::size_t>(-1);
    }
    const mac::TargetRowsViewState& state = [static_cast<TonvikAdjustTargetRowsView*>(view) state];
    std::size_t row = 0;
    while (row < state.snapshots.size() && state.snapshots[row].stableId != rowId) {
        ++row;
    }
    return row < state.snapshots.size() ? row : static_cast<std::size_t>(-1);
}

void* PanelSurface::rowsView() const {
    Class rowsClass = NSClassFromString(@"TonvikAdjustTargetRowsView");
    return findView([asWindow(window_) contentView], [rowsClass](NSView* candidate) {
        return rowsClass != nil && [candidate isKindOfClass:rowsClass] && shown(candidate);
    });
}

bool PanelSurface::dragRangeHandle(const std::string& rowId, bool maximum,
                                   double coordinate) const {
    NSView* view = static_cast<NSView*>(rowsView());
    if (view == nil) {
        return false;
    }
    const mac::TargetRowsViewState& state = [static_cast<TonvikAdjustTargetRowsView*>(view) state];
    const std::size_t row = rowIndex(rowId);
    if (row >= state.rows.size() || !state.rows[row].continuous) {
        return false;
    }
    const ContinuousTargetRowGeometry& geometry = *state.rows[row].continuous;
    const ContinuousTargetGesture role =
        maximum ? ContinuousTargetGesture::Maximum : ContinuousTargetGesture::Minimum;
    for (const ContinuousTargetHandleGeometry& handle : geometry.handles) {
        if (handle.role != role || !handle.draggable) {
            continue;
        }
        const NSPoint from = NSMakePoint(handle.hitRect.x + handle.hitRect.width / 2.0,
                                         handle.hitRect.y + handle.hitRect.height / 2.0);
        const NSPoint to =
            NSMakePoint(geometry.track.x + coordinate * geometry.track.width, from.y);
        [NSApp postEvent:tonvikMouseEvent(NSLeftMouseDown, view, from) atStart:NO];
        [NSApp postEvent:tonvikMouseEvent(NSLeftMouseDragged, view, to) atStart:NO];
        [NSApp postEvent:tonvikMouseEvent(NSLeftMouseUp, view, to) atStart:NO];
        return true;
    }
    return false;
}

void* PanelSurface::decisionStrip() const {
    Class strip = NSClassFromString(@"TonvikListenDecisionView");
    return findView([asWindow(window_) contentView], [strip](NSView* candidate) {
        return strip != nil && [candidate isKindOfClass:strip];
    });
}

bool PanelSurface::decisionStripShown() const {
    NSView* view = static_cast<NSView*>(decisionStrip());
    return view != nil && shown(view) &&
           [[view valueForKey:@"interactionSuspended"] boolValue] == NO;
}

int PanelSurface::activeDecisionSide() const {
    NSView* strip = static_cast<NSView*>(decisionStrip());
    if (strip == nil || !shown(strip)) {
        return -1;
    }
    // The caption over the side heard begins with "ACTIVE".
    NSView* caption = findView(strip, [](NSView* view) {
        return [view isKindOfClass:[NSTextField class]] && shown(view) &&
               [[static_cast<NSTextField*>(view) stringValue] hasPrefix:@"ACTIVE"];
    });
    if (caption == nil) {
        return -1;
    }
    const NSRect frame = [caption convertRect:[caption bounds] toView:strip];
    return NSMidX(frame) < NSMidX([strip bounds]) ? 0 : 1;
}

int PanelSurface::candidateNumberShown(int side) const {
    NSView* strip = static_cast<NSView*>(decisionStrip());
    if (strip == nil || !shown(strip)) {
        return -1;
    }
    int number = -1;
    findView(strip, [&](NSView* view) {
        if (![view isKindOfClass:[NSButton class]] || !shown(view)) {
            return false;
        }
        NSString* title = [static_cast<NSButton*>(view) title];
        const NSRect frame = [view convertRect:[view bounds] toView:strip];
        const int at = NSMidX(frame) < NSMidX([strip bounds]) ? 0 : 1;
        if (at != side) {
            return false;
        }
        if ([title isEqualToString:@"Vote Before"]) {
            number = 0;
            return true;
        }
        if (![title hasPrefix:@"Vote #"]) {
            return false;
        }
        number = [[title substringFromIndex:6] intValue];
        return true;
    });
    return number;
}

bool PanelSurface::screenshot(const std::string& path) const {
    NSView* view = [asWindow(window_) contentView];
    [asWindow(window_) display];
    [view lockFocus];
    NSBitmapImageRep* image = [[NSBitmapImageRep alloc] initWithFocusedViewRect:[view bounds]];
    [view unlockFocus];
    NSData* png = [image representationUsingType:NSPNGFileType
                                      properties:[NSDictionary dictionary]];
    [image release];
    return [png writeToFile:[NSString stringWithUTF8String:path.c_str()] atomically:YES] == YES;
}

} // namespace tonvik::host
