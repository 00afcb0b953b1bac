#import "tests/support/display/DisplayFixture.h"

#include <X11/Xlib.h>

#include <filesystem>
#include <string_view>

namespace tonvik::mac::test {
namespace {

// Whether the window holding the display's input focus has that title. AppKit believes a window
// key, and its application active, as soon as it asked for the focus, and a focus change of a
// window closed earlier may still be on its way; only the display knows where the focus is.
bool inputFocusTitled(NSString* title) {
    static Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot) {
        return false;
    }
    // GNUstep names its windows by their UTF-8 name only.
    static const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, focus, nameAtom, 0, 1024, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data) == Success &&
                       data != nullptr && format == 8;
    const bool same = named && std::string_view(reinterpret_cast<const char*>(data), count) ==
                                   std::string_view([title UTF8String]);
    if (data != nullptr) {
        XFree(data);
    }
    return same;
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
    static int opened = 0;
    [window setTitle:[NSString stringWithFormat:@"Display test window %d", ++opened]];
    [window setReleasedWhenClosed:NO];
    [windows_ addObject:window];
    [window release];
    EXPECT_TRUE(makeKeyAndWait(window))
        << "the window manager gave the focus to no window of the application";
    return window;
}

bool DisplayTest::makeKeyAndWait(NSWindow* window) {
    for (int ask = 0; ask < 10; ++ask) {
        // The window manager may keep the focus where it is (a window of ours just closed, say):
        // the window asks again.
        [NSApp activateIgnoringOtherApps:YES];
        [window makeKeyAndOrderFront:nil];
        if (spinUntil([window] { return inputFocusTitled([window title]); }, 0.5)) {
            // What the display sent before the focus moved is read now.
            spin();
            if ([window isVisible] && [window isKeyWindow] && [NSApp isActive]) {
                return true;
            }
        }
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
