// What the simulated host knows of its windows and menus: the Extensions menu, the floating
// FX windows and the focused one, and the turns of its main loop that run the timers. The
// windows themselves are AppKit objects made by standin/reaper/appkit.

#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinFxLookup.h"

#include <algorithm>

namespace tonvik::standin {

namespace {

bool addExtensionsMainMenu() {
    StandinCall call("AddExtensionsMainMenu");
    if (call.failed()) {
        return false;
    }
    call.host().addExtensionsMenu();
    return true;
}

HWND trackFxGetFloatingWindow(MediaTrack* track, int fx) {
    StandinCall call("TrackFX_GetFloatingWindow");
    const Fx* found = liveFx(call, track, fx);
    return found == nullptr ? nullptr : call.host().floatingWindow(found->guid);
}

// Mode 0 from the last touched parameter: track number 0 is the master, the high 16 bits of
// a track number name an item (1-based) and those of the FX number its take.
bool lastTouchedFx(const ReaperStandin::TouchedParameter& touched, int* trackIndex, int* itemIndex,
                   int* takeIndex, int* fxIndex, int* parameter) {
    const int item = (touched.trackNumber >> 16) - 1;
    storeIfWanted(trackIndex, (touched.trackNumber & 0xFFFF) - 1);
    storeIfWanted(itemIndex, item);
    storeIfWanted(takeIndex, item < 0 ? -1 : touched.fxNumber >> 16);
    storeIfWanted(fxIndex, item < 0 ? touched.fxNumber : touched.fxNumber & 0xFFFF);
    storeIfWanted(parameter, touched.parameter);
    return true;
}

bool getTouchedOrFocusedFx(int mode, int* trackIndex, int* itemIndex, int* takeIndex, int* fxIndex,
                           int* parameter) {
    StandinCall call("GetTouchedOrFocusedFX");
    const ReaperStandin& host = call.host();
    if (call.failed()) {
        return false;
    }
    if (mode == 0) {
        return host.lastTouched && lastTouchedFx(*host.lastTouched, trackIndex, itemIndex,
                                                 takeIndex, fxIndex, parameter);
    }
    if (mode != reaperapi::kFocusedFxWindow || !host.focusedFx) {
        return false;
    }
    storeIfWanted(trackIndex, host.focusedFx->trackIndex);
    storeIfWanted(itemIndex, host.focusedFx->itemIndex);
    storeIfWanted(takeIndex, host.focusedFx->takeIndex);
    storeIfWanted(fxIndex, host.focusedFx->fxIndex);
    storeIfWanted(parameter, 0);
    return true;
}

} // namespace

void ReaperStandin::serveWindows() {
    serve<reaperapi::AddExtensionsMainMenu>(&addExtensionsMainMenu);
    serve<reaperapi::TrackFX_GetFloatingWindow>(&trackFxGetFloatingWindow);
    serve<reaperapi::GetTouchedOrFocusedFX>(&getTouchedOrFocusedFx);
}

void ReaperStandin::timerTick(double seconds) {
    advancePlayback(seconds);
    pumpTimers();
}

void ReaperStandin::passTime(double seconds) {
    while (seconds > 0.0) {
        const double step = std::min(seconds, kTimerTickSeconds);
        timerTick(step);
        seconds -= step;
    }
}

void ReaperStandin::buildCustomMenu(const char* menuId, HMENU menu, int flag) {
    for (void* info : registered("hookcustommenu")) {
        reinterpret_cast<reaperapi::HookCustomMenu>(info)(menuId, menu, flag);
    }
}

void ReaperStandin::setFloatingWindow(const GUID& fx, HWND handle) {
    if (handle == nullptr) {
        floatingWindows_.erase(guidText(fx));
    } else {
        floatingWindows_[guidText(fx)] = handle;
    }
}

HWND ReaperStandin::floatingWindow(const GUID& fx) const {
    const auto found = floatingWindows_.find(guidText(fx));
    return found == floatingWindows_.end() ? nullptr : found->second;
}

void ReaperStandin::forgetFloatingWindow(HWND handle) {
    std::erase_if(floatingWindows_, [handle](const auto& entry) { return entry.second == handle; });
}

} // namespace tonvik::standin
