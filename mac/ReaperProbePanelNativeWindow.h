#pragma once

// The panel's AppKit window: opened on the first run of the panel action, raised on every later
// one, and forgotten, with its views, once it closes. A plain header: the extension makes it
// without AppKit.

#include "panel/ReaperProbePanelWindow.h"

namespace tonvik {

class ReaperProbePanelNativeWindow final : public ReaperProbePanelWindow {
  public:
    // The panel closes the window before it lets go of it.
    ReaperProbePanelNativeWindow() = default;
    ~ReaperProbePanelNativeWindow() override = default;
    ReaperProbePanelNativeWindow(const ReaperProbePanelNativeWindow&) = delete;
    ReaperProbePanelNativeWindow& operator=(const ReaperProbePanelNativeWindow&) = delete;

    void open(ReaperProbePanel& panel) override;
    void renew() override;
    void show() override;
    void close() override;
    void release() override;

    // The NSWindow while it is open, else null.
    void* nativeWindow() const { return window_; }

  private:
    const ReaperProbePanel* panel_ = nullptr;
    void* window_ = nullptr;   // NSWindow, retained
    void* delegate_ = nullptr; // TonvikProbeWindowDelegate, retained
};

} // namespace tonvik
