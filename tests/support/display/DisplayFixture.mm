#import "tests/support/display/DisplayFixture.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <filesystem>

namespace tonvik::mac::test {
namespace {

Display* display() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The window's own window on the display.
Window displayWindow(NSWindow* window) {
    return static_cast<Window>(reinterpret_cast<uintptr_t>([window windowRef]));
}

// Whether the display's input focus is on the window. AppKit believes a window key, and its
// application active, as soon as it asked for the focus, and a focus change of a window closed
// earlier may still be on its way; only the display knows where the focus is.
bool holdsInputFocus(NSWindow* window) {
    if (display() == nullptr) {
        return false;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus != None && focus == displayWindow(window);
}

// Asks the window manager to activate the window, as a user picking it in a task bar would.
// GNUstep asks the display for the focus with the time of the last event it read; once the window
// manager moved the focus later than that (when a hidden window of ours left it nowhere, say),
// the display drops the request, and GNUstep, believing it asked, never asks again. The window
// manager's own request is current.
void askWindowManagerToActivate(NSWindow* window) {
    if (display() == nullptr) {
        return;
    }
    static const Atom activeWindow = XInternAtom(display(), "_NET_ACTIVE_WINDOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = displayWindow(window);
    event.xclient.message_type = activeWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // on the user's behalf
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display(), DefaultRootWindow(display()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display());
}

} // namespace

void DisplayTest::SetUp() {
    pool_ = [[NSAutoreleasePool alloc] init];
    windows_ = [[NSMutableArray alloc] init];
}

void DisplayTest::TearDown() {
    for (NSWindow* window in windows_) {
        [window orderOut:nil];
        [window close];
    }
    [windows_ release];
    spin();
    [TonvikAnswerScript reset];
    [NSWorkspace setStandinReduceMotion:NO];
    [NSWorkspace setStandinIncreaseContrast:NO];
    [pool_ release];
}

NSWindow* DisplayTest::openWindow(NSSize contentSize) {
    NSWindow* window = [[NSWindow alloc]
        initWithContentRect:NSMakeRect(100, 200, contentSize.width, contentSize.height)
                  styleMask:NSWindowStyleMaskTitled
                    backing:NSBackingStoreBuffered
                      defer:NO];
    [window setReleasedWhenClosed:NO];
    [windows_ addObject:window];
    [window release];
    EXPECT_TRUE(makeKeyAndWait(window))
        << "the window manager gave the focus to no window of the application";
    return window;
}

bool DisplayTest::makeKeyAndWait(NSWindow* window) {
    [NSApp activateIgnoringOtherApps:YES];
    [window makeKeyAndOrderFront:nil];
    return waitForInputFocus(window);
}

bool DisplayTest::waitForInputFocus(NSWindow* window) {
    for (int ask = 0; ask < 10; ++ask) {
        if (spinUntil([window] { return holdsInputFocus(window); }, 0.5)) {
            // What the display sent before the focus moved is read now.
            spin();
            if ([window isVisible] && [window isKeyWindow] && [NSApp isActive]) {
                return true;
            }
        }
        // The window manager kept the focus where it was (a window of ours just closed, say),
        // the display dropped AppKit's request, or AppKit gave key status elsewhere: the window
        // manager is asked, and tells AppKit when it has focused the window.
        askWindowManagerToActivate(window);
    }
    return false;
}

void DisplayTest::spin(double seconds) {
    NSDate* until = [NSDate dateWithTimeIntervalSinceNow:seconds];
    while ([until timeIntervalSinceNow] > 0) {
        NSEvent* event = [NSApp nextEventMatchingMask:NSEventMaskAny
                                            untilDate:until
                                               inMode:NSDefaultRunLoopMode
                                              dequeue:YES];
        if (event != nil) {
            [NSApp sendEvent:event];
        }
    }
}

bool DisplayTest::spinUntil(const std::function<bool()>& condition, double seconds) {
    NSDate* until = [NSDate dateWithTimeIntervalSinceNow:seconds];
    while (!condition()) {
        if ([until timeIntervalSinceNow] <= 0) {
            return false;
        }
        spin(0.02);
    }
    return true;
}

std::string DisplayTest::screenshot(NSView* view, const std::string& suffix) {
    NSWindow* window = [view window];
    EXPECT_TRUE(spinUntil([window] { return [window isVisible] == YES; }))
        << "a screenshot of a view in no window on the screen";
    [window display];
    [view lockFocus];
    NSBitmapImageRep* image = [[NSBitmapImageRep alloc] initWithFocusedViewRect:[view bounds]];
    [view unlockFocus];
    NSData* png = [image representationUsingType:NSPNGFileType
                                      properties:[NSDictionary dictionary]];
    [image release];

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder = TONVIK_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    if (!suffix.empty()) {
        name += "-" + suffix;
    }
    const std::string path = (folder / (name + ".png")).string();
    EXPECT_TRUE([png writeToFile:[NSString stringWithUTF8String:path.c_str()] atomically:YES])
        << path;
    return path;
}

} // namespace tonvik::mac::test
