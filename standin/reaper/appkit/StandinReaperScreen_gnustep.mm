#include "standin/reaper/appkit/StandinReaperScreen.h"

#import <AppKit/AppKit.h>

#include "standin/reaper/StandinFxLookup.h"

#include <algorithm>
#include <chrono>

using tonvik::standin::ReaperStandin;
using tonvik::standin::StandinReaperScreen;

// The Extensions menu's delegate: REAPER's items send "onSwellCommand:" with the command id
// as their tag.
@interface StandinExtensionsMenuDelegate : NSObject
- (void)onSwellCommand:(id)sender;
@end

@implementation StandinExtensionsMenuDelegate
- (void)onSwellCommand:(id)sender {
    ReaperStandin::current().runCommand(static_cast<int>([sender tag]), 0);
}
@end

// Tells the screen when one of its windows closes, however it is closed.
@interface StandinScreenWindowObserver : NSObject {
    StandinReaperScreen* _screen;
}
- (instancetype)initWithScreen:(StandinReaperScreen*)screen;
- (void)windowWillClose:(NSNotification*)notification;
@end

@implementation StandinScreenWindowObserver
- (instancetype)initWithScreen:(StandinReaperScreen*)screen {
    if ((self = [super init])) {
        _screen = screen;
    }
    return self;
}
- (void)windowWillClose:(NSNotification*)notification {
    _screen->windowClosing([notification object]);
}
@end

namespace tonvik::standin {

namespace {

constexpr NSUInteger kFxWindowStyle =
    NSTitledWindowMask | NSClosableWindowMask | NSMiniaturizableWindowMask | NSResizableWindowMask;

NSWindow* makeWindow(NSRect frame, NSUInteger style, NSString* title) {
    NSWindow* window = [[NSWindow alloc] initWithContentRect:frame
                                                   styleMask:style
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    [window setReleasedWhenClosed:NO];
    [window setTitle:title];
    [window orderFront:nil];
    return window;
}

// The track's index as REAPER's functions count it: -1 the master.
int trackIndexOf(const MediaTrack& track) {
    if (track.master) {
        return -1;
    }
    const auto& tracks = track.project->tracks;
    return static_cast<int>(std::find(tracks.begin(), tracks.end(), &track) - tracks.begin());
}

Fx* trackFxAt(MediaTrack& track, int fx) {
    if ((fx & reaperapi::kRecordInputFx) != 0) {
        const auto index = static_cast<std::size_t>(fx & ~reaperapi::kRecordInputFx);
        return index < track.inputFx.size() ? &track.inputFx[index] : nullptr;
    }
    return fxInChain(track.fx, fx);
}

} // namespace

StandinReaperScreen::StandinReaperScreen(ReaperStandin& host) : host_(host) {
    observer_ = [[StandinScreenWindowObserver alloc] initWithScreen:this];
    [[NSNotificationCenter defaultCenter] addObserver:static_cast<id>(observer_)
                                             selector:@selector(windowWillClose:)
                                                 name:NSWindowWillCloseNotification
                                               object:nil];
    NSWindow* main = makeWindow(NSMakeRect(40, 200, 640, 400),
                                NSTitledWindowMask | NSResizableWindowMask, @"REAPER");
    mainWindow_ = main;
    host_.setMainWindow(reinterpret_cast<HWND>([main contentView]));
}

StandinReaperScreen::~StandinReaperScreen() {
    while (!floated_.empty()) {
        closeWindow(floated_.back().window);
    }
    [[NSNotificationCenter defaultCenter] removeObserver:static_cast<id>(observer_)];
    [static_cast<id>(observer_) release];
    host_.setMainWindow(nullptr);
    [static_cast<NSWindow*>(mainWindow_) close];
    [static_cast<NSWindow*>(mainWindow_) release];
    [static_cast<NSMenu*>(extensionsMenu_) release];
    [static_cast<id>(menuDelegate_) release];
}

void* StandinReaperScreen::openExtensionsMenu() {
    if (!host_.extensionsMenuAdded()) {
        return nullptr;
    }
    const bool firstBuild = extensionsMenu_ == nullptr;
    if (firstBuild) {
        NSMenu* menu = [[NSMenu alloc] initWithTitle:@"Extensions"];
        menuDelegate_ = [[StandinExtensionsMenuDelegate alloc] init];
        [menu setDelegate:static_cast<id>(menuDelegate_)];
        extensionsMenu_ = menu;
    }
    host_.buildCustomMenu("Main extensions", reinterpret_cast<HMENU>(extensionsMenu_),
                          firstBuild ? 0 : 1);
    return extensionsMenu_;
}

std::vector<std::string> StandinReaperScreen::extensionsMenuTitles() const {
    std::vector<std::string> titles;
    for (NSMenuItem* item in [static_cast<NSMenu*>(extensionsMenu_) itemArray]) {
        titles.emplace_back([[item title] UTF8String]);
    }
    return titles;
}

bool StandinReaperScreen::chooseExtensionsMenuItem(const std::string& title) {
    NSMenu* menu = static_cast<NSMenu*>(extensionsMenu_);
    const NSInteger index =
        [menu indexOfItemWithTitle:[NSString stringWithUTF8String:title.c_str()]];
    if (menu == nil || index < 0) {
        return false;
    }
    [menu performActionForItemAtIndex:index];
    return true;
}

void* StandinReaperScreen::floatWindow(const std::string& title, const GUID& fx,
                                       ReaperStandin::FocusedFx focus) {
    const auto offset = static_cast<CGFloat>(30 * floated_.size());
    NSWindow* window = makeWindow(NSMakeRect(120 + offset, 120 + offset, 360, 240), kFxWindowStyle,
                                  [NSString stringWithUTF8String:title.c_str()]);
    [window makeKeyAndOrderFront:nil];
    host_.setFloatingWindow(fx, reinterpret_cast<HWND>([window contentView]));
    host_.focusedFx = focus;
    floated_.push_back({window, focus});
    return window;
}

void* StandinReaperScreen::floatTrackFx(MediaTrack* track, int fx) {
    const Fx* found = track == nullptr ? nullptr : trackFxAt(*track, fx);
    if (found == nullptr) {
        return nullptr;
    }
    return floatWindow(found->name, found->guid, {trackIndexOf(*track), -1, -1, fx});
}

void* StandinReaperScreen::floatTakeFx(MediaItem_Take* take, int fx) {
    if (take == nullptr || fx < 0 || static_cast<std::size_t>(fx) >= take->fx.size()) {
        return nullptr;
    }
    MediaItem& item = *take->item;
    const auto& items = item.track->items;
    const auto& takes = item.takes;
    const int itemIndex =
        static_cast<int>(std::find(items.begin(), items.end(), &item) - items.begin());
    const int takeIndex =
        static_cast<int>(std::find_if(takes.begin(), takes.end(),
                                      [take](const auto& t) { return t.get() == take; }) -
                         takes.begin());
    const Fx& found = take->fx[static_cast<std::size_t>(fx)];
    return floatWindow(found.name, found.guid,
                       {trackIndexOf(*item.track), itemIndex, takeIndex, fx});
}

void StandinReaperScreen::closeWindow(void* window) {
    // The will-close notification forgets it.
    [static_cast<NSWindow*>(window) close];
}

void StandinReaperScreen::windowClosing(void* window) {
    const auto found =
        std::find_if(floated_.begin(), floated_.end(),
                     [window](const FloatedWindow& f) { return f.window == window; });
    if (found == floated_.end()) {
        return;
    }
    NSWindow* closing = static_cast<NSWindow*>(found->window);
    host_.forgetFloatingWindow(reinterpret_cast<HWND>([closing contentView]));
    if (host_.focusedFx == found->focus) {
        host_.focusedFx.reset();
    }
    floated_.erase(found);
    [closing autorelease];
}

void StandinReaperScreen::run(double seconds) {
    runUntil([] { return false; }, seconds);
}

bool StandinReaperScreen::runUntil(const std::function<bool()>& condition, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        const auto turnStart = Clock::now();
        NSDate* until = [NSDate dateWithTimeIntervalSinceNow:ReaperStandin::kTimerTickSeconds];
        while (NSEvent* event = [NSApp nextEventMatchingMask:NSAnyEventMask
                                                   untilDate:until
                                                      inMode:NSDefaultRunLoopMode
                                                     dequeue:YES]) {
            [NSApp sendEvent:event];
        }
        host_.timerTick(std::chrono::duration<double>(Clock::now() - turnStart).count());
    }
    return true;
}

} // namespace tonvik::standin
