#import "tests/support/display/DisplayFixture.h"

#include <filesystem>

namespace tonvik::mac::test {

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
    [window makeKeyAndOrderFront:nil];
    EXPECT_TRUE(spinUntil([window] {
        return [window isVisible] && [window isKeyWindow] && [NSApp isActive];
    })) << "the window manager showed no key window of the active application";
    return window;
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
