// The Norm Gain window lock: the one AppKit file of the REAPER side. A REAPER timer looks at
// the focused FX window on every acting tick (at most every 100 ms) and walks every FX of
// every track when the set of visible windows changed; a Norm Gain window found floating is
// made non-resizable with its zoom button off, and remembered with what it was, so that
// unloading gives it back. A locked window that closes is simply forgotten.

#include "extension/ReaperNormGainWindow.h"

#import <AppKit/AppKit.h>
#if defined(GNUSTEP)
#import "standin/appkit/StandinAppKit.h"
#endif

#include "reaper/ReaperExtensionApi.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

@interface TonvikNormWindowObserver : NSObject
- (void)closed:(NSNotification*)notification;
@end

namespace tonvik {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTickInterval = std::chrono::milliseconds(100);
constexpr NSUInteger kResizableStyle = 8;
constexpr std::array<const char*, 2> kNormGainFiles = {"tonvik_norm_gain_static.jsfx",
                                                       "tonvik_norm_gain.jsfx"};

struct LockedNormWindow {
    NSWindow* window = nil; // retained
    bool wasResizable = false;
    bool zoomWasEnabled = false;
};

reaper_plugin_info_t* g_api = nullptr;
Clock::time_point g_nextTick{};
TonvikNormWindowObserver* g_observer = nil;
std::vector<LockedNormWindow> g_locked;
std::vector<std::int64_t> g_visibleWindows;

void normWindowTick();

void* timerPointer() {
    return reinterpret_cast<void*>(&normWindowTick);
}

// A floating window's handle is its content view; anything else names no window.
NSWindow* windowOfHandle(HWND handle) {
    id object = reinterpret_cast<id>(handle);
    if (object == nil || ![object isKindOfClass:[NSView class]]) {
        return nil;
    }
    return [static_cast<NSView*>(object) window];
}

// By the JSFX file, wherever it lies below the effects folder and in any letter case.
bool isNormGainWindowFx(MediaTrack* track, int fx,
                        reaperapi::Fetched<reaperapi::TrackFX_GetNamedConfigParm> namedConfig) {
    std::string ident(4096, '\0');
    if (!namedConfig(track, fx, "fx_ident", ident.data(), static_cast<int>(ident.size()))) {
        return false;
    }
    ident.resize(ident.find('\0'));
    const std::string file = normalizedFxIdentBasename(ident);
    return std::any_of(kNormGainFiles.begin(), kNormGainFiles.end(),
                       [&file](const char* name) { return file == name; });
}

bool isLocked(NSWindow* window) {
    return std::any_of(g_locked.begin(), g_locked.end(), [window](const LockedNormWindow& locked) {
        return locked.window == window;
    });
}

void lockNormWindow(MediaTrack* track, int fx) {
    const auto floatingWindow = reaperapi::fetch<reaperapi::TrackFX_GetFloatingWindow>(*g_api);
    const auto namedConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(*g_api);
    if (floatingWindow == nullptr || namedConfig == nullptr || track == nullptr) {
        return;
    }
    const HWND handle = floatingWindow(track, fx);
    if (handle == nullptr || handle == g_api->hwnd_main ||
        !isNormGainWindowFx(track, fx, namedConfig)) {
        return;
    }
    NSWindow* window = windowOfHandle(handle);
    if (window == nil || ![window isVisible] || window == windowOfHandle(g_api->hwnd_main) ||
        isLocked(window)) {
        return;
    }
    NSButton* zoom = [window standardWindowButton:NSWindowZoomButton];
    g_locked.push_back({[window retain],
                        ([window styleMask] & kResizableStyle) != 0,
                        zoom != nil && [zoom isEnabled]});
    [window setStyleMask:[window styleMask] & ~kResizableStyle];
    [zoom setEnabled:NO];
}

MediaTrack* trackByIndex(int index) {
    if (index == -1) {
        return reaperapi::fetch<reaperapi::GetMasterTrack>(*g_api)(nullptr);
    }
    return reaperapi::fetch<reaperapi::GetTrack>(*g_api)(nullptr, index);
}

void lockFocusedFxWindow() {
    const auto focused = reaperapi::fetch<reaperapi::GetTouchedOrFocusedFX>(*g_api);
    if (focused == nullptr) {
        return;
    }
    int track = 0;
    int item = 0;
    int take = 0;
    int fx = 0;
    int parameter = 0;
    if (focused(reaperapi::kFocusedFxWindow, &track, &item, &take, &fx, &parameter) && item == -1 &&
        fx >= 0) {
        lockNormWindow(trackByIndex(track), fx);
    }
}

std::vector<std::int64_t> visibleWindowNumbers() {
    std::vector<std::int64_t> numbers;
    for (NSWindow* window in [NSApp windows]) {
        if ([window isVisible]) {
            numbers.push_back(static_cast<std::int64_t>([window windowNumber]));
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void lockEveryFxWindow(MediaTrack* track) {
    const int count = reaperapi::fetch<reaperapi::TrackFX_GetCount>(*g_api)(track);
    for (int fx = 0; fx < count; ++fx) {
        lockNormWindow(track, fx);
    }
}

// Only when the visible windows changed: a walk over every FX of every track.
void scanOnWindowChange() {
    std::vector<std::int64_t> visible = visibleWindowNumbers();
    if (visible == g_visibleWindows) {
        return;
    }
    g_visibleWindows = std::move(visible);
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(*g_api);
    if (countTracks == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetCount>(*g_api) == nullptr) {
        return;
    }
    lockEveryFxWindow(trackByIndex(-1));
    const int tracks = countTracks(nullptr);
    for (int track = 0; track < tracks; ++track) {
        lockEveryFxWindow(trackByIndex(track));
    }
}

void normWindowTick() {
    const Clock::time_point now = Clock::now();
    if (g_api == nullptr || now < g_nextTick) {
        return;
    }
    g_nextTick = now + kTickInterval;
    if (reaperapi::fetch<reaperapi::GetTrack>(*g_api) == nullptr ||
        reaperapi::fetch<reaperapi::GetMasterTrack>(*g_api) == nullptr) {
        return;
    }
    lockFocusedFxWindow();
    scanOnWindowChange();
}

void forgetClosedNormWindow(NSWindow* window) {
    const auto found =
        std::find_if(g_locked.begin(), g_locked.end(),
                     [window](const LockedNormWindow& locked) { return locked.window == window; });
    if (found == g_locked.end()) {
        return;
    }
    NSWindow* closing = found->window;
    g_locked.erase(found);
    [closing release];
}

} // namespace

void initializeNormGainWindowLock(reaper_plugin_info_t& api) {
    if (g_api != nullptr || api.Register == nullptr || api.GetFunc == nullptr) {
        return;
    }
    g_api = &api;
    g_nextTick = Clock::time_point{};
    if (api.Register("timer", timerPointer()) == 0) {
        g_api = nullptr;
        return;
    }
    g_observer = [[TonvikNormWindowObserver alloc] init];
    [[NSNotificationCenter defaultCenter] addObserver:g_observer
                                             selector:@selector(closed:)
                                                 name:NSWindowWillCloseNotification
                                               object:nil];
}

void shutdownNormGainWindowLock() {
    if (g_api != nullptr) {
        g_api->Register("-timer", timerPointer());
    }
    if (g_observer != nil) {
        [[NSNotificationCenter defaultCenter] removeObserver:g_observer];
        [g_observer release];
        g_observer = nil;
    }
    for (const LockedNormWindow& locked : g_locked) {
        const NSUInteger style = [locked.window styleMask];
        [locked.window
            setStyleMask:locked.wasResizable ? style | kResizableStyle : style & ~kResizableStyle];
        [[locked.window standardWindowButton:NSWindowZoomButton] setEnabled:locked.zoomWasEnabled];
        [locked.window release];
    }
    g_locked.clear();
    g_visibleWindows.clear();
    g_api = nullptr;
}

} // namespace tonvik

@implementation TonvikNormWindowObserver

- (void)closed:(NSNotification*)notification {
    id object = [notification object];
    if ([object isKindOfClass:[NSWindow class]]) {
        tonvik::forgetClosedNormWindow(static_cast<NSWindow*>(object));
    }
}

@end
