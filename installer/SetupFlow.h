#pragma once

// The setup window's flow without a window: which screen shows what, in which mode, what each
// action leads to, and the window's texts. The setup application turns a screen's items into
// views and an action's outcome into sheets; everything it decides is here, so it is tested
// without a display.

#include "installer/MacInstallTransaction.h"
#include "installer/PackageVerification.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

enum class SetupScreen { consent, destination, result };

// What a button or menu item of the window asks for.
enum class SetupAction {
    continueSetup,
    selectRemoval,
    browse,
    performInstallation,
    agreement,
    privacy,
    thirdParty,
    close,
};

// One building block of a screen, top to bottom in the window's vertical stack.
enum class ScreenItemKind {
    heading,        // a bold 22-point wrapping label
    text,           // a regular 13-point wrapping label
    noticeButtons,  // the row of the three notice buttons
    consentBox,     // the consent check box, which keeps its state
    destinationRow, // the destination field, which keeps its text, and "Browse…"
    removeNormBox,  // "Also remove Tonvik Norm Gain", which keeps its state
    button,         // a push button for `action`
    status,         // the status label, showing SetupFlow::status()
};

struct ScreenItem {
    ScreenItemKind kind = ScreenItemKind::text;
    std::string text; // the label's text or the button's title; empty for the others
    SetupAction action = SetupAction::close; // a button's action

    bool operator==(const ScreenItem&) const = default;
};

// A notice the window shows: its file in the package and its button's title, which is also
// the sheet's title.
struct ShownNotice {
    SetupAction action;
    std::string_view fileName;
    std::string_view title;
};
inline constexpr std::array<ShownNotice, 3> shownNotices{{
    {SetupAction::agreement, "agreement.txt", "License Agreement"},
    {SetupAction::privacy, "privacy.txt", "Privacy Notice"},
    {SetupAction::thirdParty, "third-party.txt", "Third-party notices"},
}};

// The window's fixed texts. The package version is part of them as literal text.
namespace setup_text {
inline constexpr std::string_view windowTitle = "Tonvik 0.99 Setup";
inline constexpr std::string_view removeMenuItem = "Remove Tonvik…";
inline constexpr std::string_view quitMenuItem = "Quit Tonvik Setup";
inline constexpr std::string_view consentBox = "I accept the License Agreement.";
inline constexpr std::string_view removeNormBox = "Also remove Tonvik Norm Gain";
inline constexpr std::string_view browseButton = "Browse…";
inline constexpr std::string_view browsePrompt = "Choose resource folder";
inline constexpr std::string_view errorMessage = "Tonvik setup could not continue";
inline constexpr std::string_view errorButton = "OK";
inline constexpr std::string_view noticeButton = "Close";
inline constexpr std::string_view consentHint =
    "Read and accept the License Agreement to continue.";
inline constexpr std::string_view acceptFirst = "Accept the License Agreement first.";
inline constexpr std::string_view backupLogPrefix = "Tonvik setup backup: ";
// Shown in the error sheet when a verified notice's bytes are not UTF-8 text; the file name
// follows.
inline constexpr std::string_view noticeNotText = "A package notice is not UTF-8 text: ";
} // namespace setup_text

// The destination field's text at start: the user's REAPER resource folder.
std::string defaultDestination(const std::filesystem::path& home);

// The window's state that an action reads: the two boxes and the field, as the user left them.
struct SetupInputs {
    bool consentTicked = false;
    std::string destination;
    bool removeNormTicked = false;
};

struct NoticeSheet {
    std::string title;
    std::string text; // the verified bytes, UTF-8

    bool operator==(const NoticeSheet&) const = default;
};

// What an action leads to, for the window to show. A failure never changes the screen.
struct SetupOutcome {
    bool screenChanged = false;               // rebuild the stack from screenItems()
    std::optional<std::string> error;         // the error sheet's informative text
    std::optional<NoticeSheet> notice;        // the notice sheet
    std::optional<std::string> systemLogLine; // a line for the system log
    bool terminate = false;

    bool operator==(const SetupOutcome&) const = default;
};

// What the flow asks of its platform. `packagePayload` verifies the package afresh at every
// call (the running bundle's "Contents" with the digest compiled in); `reaperRunning` is the
// test handed to each transaction; `home` expands a leading "~".
struct SetupServices {
    std::function<VerifiedPackage()> packagePayload;
    MacInstallTransaction::ReaperRunningTest reaperRunning;
    std::filesystem::path home;
};

// One window's flow: consent at launch, then the destination screen (install mode after a
// successful "Continue", remove mode from the "Remove Tonvik…" menu item on any screen), then
// the result screen. Each operation runs in a transaction of its own, dropped (and its lock
// released) before the outcome is returned.
class SetupFlow {
  public:
    explicit SetupFlow(SetupServices services);

    SetupScreen screen() const { return screen_; }
    bool removeMode() const { return removeMode_; }
    const std::string& status() const { return status_; }
    // The current screen, top to bottom.
    std::vector<ScreenItem> screenItems() const;

    SetupOutcome continueSetup(const SetupInputs& inputs);
    SetupOutcome selectRemoval();
    SetupOutcome performInstallation(const SetupInputs& inputs);
    // `agreement`, `privacy` or `thirdParty`: verifies the package and shows that notice's
    // verified bytes; nothing is read again after the check.
    SetupOutcome showNotice(SetupAction notice);
    SetupOutcome close();

  private:
    SetupServices services_;
    SetupScreen screen_ = SetupScreen::consent;
    bool removeMode_ = false;
    std::string status_;
};

// The destination's text with a leading "~" (alone, or followed by "/") replaced by `home`.
std::filesystem::path expandLeadingTilde(std::string_view text, const std::filesystem::path& home);

// One entry of the system's list of running applications.
struct RunningApplication {
    std::string bundleIdentifier;
    std::string executableName; // the executable file's name, without its folder
};

// The identifier REAPER's own application bundle declares.
inline constexpr std::string_view reaperBundleIdentifier = "com.cockos.reaper";

// REAPER by its bundle identifier (exactly, case-sensitive) or by an executable whose name,
// upper-cased, is "REAPER".
bool isReaperApplication(const RunningApplication& application);
bool anyReaperRunning(const std::vector<RunningApplication>& applications);

} // namespace tonvik
