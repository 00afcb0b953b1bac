// Quitting: "Close", Return or Escape on the result screen asks the application to terminate, and
// closing the window through the window manager ends the built TonvikSetup of the package with
// status 0.

#import "tests/setup/SetupWindowScene.h"

#import "installer/setup/SetupStrings.h"
#import "tests/support/display/KeyEvents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

// Stands in for the application's own answer: counts the requests and keeps the test running.
@interface SetupTerminationRecorder : NSObject {
  @public
    int _requests;
}
@end

@implementation SetupTerminationRecorder
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)application {
    (void)application;
    ++_requests;
    return NSTerminateCancel;
}
@end

namespace tonvik::setup::test {
namespace {

namespace fs = std::filesystem;

// A window's text property (its title, say), or "" without one.
std::string textProperty(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

// The mapped window of that program (by its X class instance name) with that title, anywhere
// in the tree under `window`. GNUstep marks only its hidden leader window with the process id.
Window findWindow(Display* display, Window window, const char* program, const char* title) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) != 0) {
        const bool ours = hint.res_name != nullptr && std::strcmp(hint.res_name, program) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes;
        if (ours && textProperty(display, window, "_NET_WM_NAME") == title &&
            XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == None; ++i) {
            found = findWindow(display, children[i], program, title);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

// Asks the window manager to close the window, as its close button does.
void closeThroughWindowManager(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // a request from a pager, as a user's click
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// Waits for the child to end; its wait status, or none after the seconds.
std::optional<int> waitForExit(pid_t pid, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST_F(SetupWindowTest, CloseAsksTheApplicationToTerminate) {
    // GNUstep keeps answering to a delegate it had: this one lives as long as the program.
    static SetupTerminationRecorder* recorder = [[SetupTerminationRecorder alloc] init];
    recorder->_requests = 0;
    [NSApp setDelegate:recorder];
    launch();
    continueToDestination();
    [[delegate_ destination] setStringValue:ns(resources_.string())];
    press("Install");
    ASSERT_EQ([delegate_ flow].screen(), SetupScreen::result);
    press("Close");
    EXPECT_EQ(recorder->_requests, 1);
    // Return and Escape are "Close" too: the screen's default and its cancel button.
    for (const auto& [code, characters] : {std::pair{36, @"\r"}, std::pair{53, @"\x1b"}}) {
        [NSApp sendEvent:mac::test::keyDown([delegate_ window], code, characters)];
        spin();
    }
    [NSApp setDelegate:nil];
    EXPECT_EQ(recorder->_requests, 3);
    EXPECT_TRUE([delegate_ applicationShouldTerminateAfterLastWindowClosed:NSApp]);
}

TEST_F(SetupWindowTest, ClosingTheWindowEndsThePackagedApplication) {
    const fs::path executable = contents_ / "MacOS/TonvikSetup";
    ASSERT_TRUE(fs::exists(executable));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::string path = executable.string();
    char* arguments[] = {path.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ), 0);

    Window window = None;
    const bool shown = spinUntil(
        [&] {
            window =
                findWindow(display, DefaultRootWindow(display), "TonvikSetup", "Tonvik 0.99 Setup");
            return window != None;
        },
        30);
    if (shown) {
        closeThroughWindowManager(display, window);
    }
    const std::optional<int> status = waitForExit(pid, shown ? 30 : 0);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(display);
    ASSERT_TRUE(shown) << "the packaged application showed no window";
    ASSERT_TRUE(status.has_value()) << "the application still ran after its window was closed";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

} // namespace
} // namespace tonvik::setup::test
