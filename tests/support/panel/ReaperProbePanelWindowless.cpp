// The panel's window methods for a panel without views: a window that exists only as a marker,
// so that showing, raising and closing take the panel through the same steps as the views do.

#include "panel/ReaperProbePanel.h"

namespace tonvik {

namespace {

char windowlessWindow;
char windowlessDelegate;

} // namespace

bool ReaperProbePanel::showOrRaise(TonvikPanelSurface surface) {
    beginShowOrRaise(surface);
    if (nativeWindow_ != nullptr) {
        reloadTargetsForRaise();
        return true;
    }
    reloadAdjustTargetsFromProject();
    adoptNativeWindow(&windowlessWindow, &windowlessDelegate);
    return true;
}

void ReaperProbePanel::close() {
    if (nativeWindow_ != nullptr) {
        markNativePanelClosed();
    }
}

void ReaperProbePanel::markNativePanelClosed() {
    forgetClosedWindowState();
    nativeWindow_ = nullptr;
    nativeWindowDelegate_ = nullptr;
    finishNativePanelClosed();
}

} // namespace tonvik
