#pragma once

// The panel window as the user meets it: its controls found by what they show, pressed with
// real mouse events, keys sent as real key events, and its content kept as a PNG. Plain C++:
// the window and controls travel as untyped pointers (NSWindow*, NSButton*).

#include <cstddef>
#include <cstdint>
#include <string>

namespace tonvik::host {

class PanelSurface {
  public:
    // The application object and an autorelease pool for the run's lifetime.
    class Application {
      public:
        Application();
        ~Application();
        Application(const Application&) = delete;
        Application& operator=(const Application&) = delete;

      private:
        void* pool_;
    };

    // The characters of the arrow keys' events.
    static std::string leftArrowCharacters();
    static std::string rightArrowCharacters();

    // The visible window whose title begins with the text, or none.
    static void* findWindow(const std::string& titlePrefix);

    explicit PanelSurface(void* window) : window_(window) {}

    // The visible, enabled button whose title begins with the text; null when none.
    void* button(const std::string& titlePrefix) const;
    // The visible button of that class (the logo button has no title); null when none.
    void* buttonOfClass(const char* className) const;
    // Whether a check box button is on.
    static bool checked(void* button);
    // A click in the middle of the button: mouse down and up, queued for the main loop.
    void click(void* button) const;
    // A key press (macOS key code and characters), queued for the main loop.
    void key(std::uint16_t keyCode, const std::string& characters) const;
    // Drags a range handle (the minimum, or the maximum) of the Adjust row with the stable id along
    // the row's track to the place of the search coordinate (0 to 1), with mouse events as a
    // user's: a press on the handle, a drag, a release. False when the row shows no such handle.
    bool dragRangeHandle(const std::string& rowId, bool maximum, double coordinate) const;
    // --- A discrete row (pills), by the row's stable id; false when it shows no such part ---

    // Whether the row is expanded, and a click on its disclosure button.
    bool rowExpanded(const std::string& rowId) const;
    bool clickDisclosure(const std::string& rowId) const;
    // Picks the item of the (expanded) row's Target Setup pop-up whose title begins with the text,
    // as a choice in its menu does: the item selected, the pop-up's action sent.
    bool chooseTargetSetup(const std::string& rowId, const std::string& titlePrefix) const;
    // Whether the row shows pills.
    bool showsPills(const std::string& rowId) const;
    // Moves the pointer over the row's track at the search coordinate (0 to 1), with a mouse-moved
    // event: where no pill is, the row previews a new pill there.
    bool hoverTrack(const std::string& rowId, double coordinate) const;
    // The coordinate of the new pill the row previews; negative when it previews none.
    double pillPreviewCoordinate(const std::string& rowId) const;
    // A click in the previewed pill: it adds the pill.
    bool clickPillPreview(const std::string& rowId) const;
    // Moves the pointer onto the pill's body: its action bar shows.
    bool hoverPill(const std::string& rowId, const std::string& pillId) const;
    // Whether the pill shows its action bar.
    bool showsPillActions(const std::string& rowId, const std::string& pillId) const;
    // Drags the weight control of the pill's action bar up by the points (down when negative):
    // a press, a drag, a release.
    bool dragPillWeight(const std::string& rowId, const std::string& pillId, double points) const;
    // A click on the remove control of the pill's action bar.
    bool clickPillRemove(const std::string& rowId, const std::string& pillId) const;

    // Whether the blind decision strip is shown and takes input.
    bool decisionStripShown() const;
    // Which side of the strip the panel marks as the one heard: 0 left, 1 right, -1 neither.
    int activeDecisionSide() const;
    // The candidate number the visual mode shows on a side of the strip ("Vote #3", 0 for
    // "Vote Before"); -1 when it shows none.
    int candidateNumberShown(int side) const;
    // The texts of the window's shown text fields, in view order, one a line: what a refresh of
    // the panel changes.
    std::string shownTexts() const;
    // The texts of the window's shown text views (the run's status among them), one a line.
    std::string statusTexts() const;
    // The window's content as a PNG file; false when it could not be written.
    bool screenshot(const std::string& path) const;

  private:
    void* decisionStrip() const; // TonvikListenDecisionView*, or null
    void* rowsView() const;      // TonvikAdjustTargetRowsView*, or null
    // The index of the row with the stable id in the view's rows; past them when none.
    std::size_t rowIndex(const std::string& rowId) const;

    void* window_;
};

} // namespace tonvik::host
