#pragma once

// What REAPER shows of itself on screen, as real AppKit objects over the simulated host: its
// main window, the "Main extensions" menu that extensions fill through "hookcustommenu", and
// a floating window per floated FX whose handle is its content view, as on macOS. Plain C++:
// windows and menus travel as untyped pointers (NSWindow*, NSMenu*). Needs the application
// object made first; one screen at a time, with the host it was made for.

#include "standin/reaper/ReaperStandin.h"

#include <functional>
#include <string>
#include <vector>

namespace tonvik::standin {

class StandinReaperScreen {
  public:
    // Opens REAPER's main window and names it in the host's record.
    explicit StandinReaperScreen(ReaperStandin& host);
    // Closes every window it made.
    ~StandinReaperScreen();
    StandinReaperScreen(const StandinReaperScreen&) = delete;
    StandinReaperScreen& operator=(const StandinReaperScreen&) = delete;

    void* mainWindow() const { return mainWindow_; }

    // The Extensions menu as the user opens it; null while no extension added it. Its first
    // opening builds it (the hooks see flag 0), every later one shows it again (flag 1). Its
    // delegate answers "onSwellCommand:" by running the item's tag as a command.
    void* openExtensionsMenu();
    std::vector<std::string> extensionsMenuTitles() const;
    // Chooses the item of that title as a click would; false when the menu has none.
    bool chooseExtensionsMenuItem(const std::string& title);

    // Floats the FX's window (fx as REAPER numbers it, input and container FX included) and
    // gives it the focus, as REAPER does; answers the NSWindow, or null for no such FX.
    void* floatTrackFx(MediaTrack* track, int fx);
    void* floatTakeFx(MediaItem_Take* take, int fx);
    // The user closes the window: it floats no more, and loses the focus.
    void closeWindow(void* window);

    // REAPER's main loop for the seconds, in real time: turns of one timer tick, each moving
    // the transport on, running the timers and handling the events of its time.
    void run(double seconds);
    // Runs turns until the condition holds; false when the seconds ran out first.
    bool runUntil(const std::function<bool()>& condition, double seconds);

    // For the window observer: a window of ours closes.
    void windowClosing(void* window);

  private:
    struct FloatedWindow {
        void* window = nullptr; // retained NSWindow
        ReaperStandin::FocusedFx focus;
    };
    void* floatWindow(const std::string& title, const GUID& fx, ReaperStandin::FocusedFx focus);

    ReaperStandin& host_;
    void* mainWindow_ = nullptr;
    void* extensionsMenu_ = nullptr;
    void* menuDelegate_ = nullptr;
    void* observer_ = nullptr;
    std::vector<FloatedWindow> floated_;
};

} // namespace tonvik::standin
