#pragma once

// ReaperProbePanelWindow: the panel's window as the panel sees it. The panel decides when the
// window opens, comes to the front and closes; the window builds and shows the views, and
// tells the panel, by markNativePanelClosed, once it is closing, whoever closed it. The
// extension hands in the AppKit window; a panel given none has a window-less one.

namespace tonvik {

class ReaperProbePanel;

class ReaperProbePanelWindow {
  public:
    virtual ~ReaperProbePanelWindow() = default;

    // Builds the window and its views over the panel, showing the panel's state; show() then
    // brings it to the front.
    virtual void open(ReaperProbePanel& panel) = 0;
    // Renews the open window's look and views from the panel.
    virtual void renew() = 0;
    // Brings the open window to the front, with the keyboard.
    virtual void show() = 0;
    // Closes the open window; the closed notice reaches the panel before this returns.
    virtual void close() = 0;
    // After the closed notice: the views stop, and the window goes once it is done closing.
    virtual void release() = 0;
};

} // namespace tonvik
