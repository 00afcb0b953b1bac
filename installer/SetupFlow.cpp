/*
 * Decides what the setup window shows and what its actions do, without touching a view. The
 * current screen's items are built from the screen and the mode, and each action may change that
 * state and returns an outcome for the window to carry out. Actions that can fail run inside
 * guarded(), which turns an exception into error text; they assign state only after the call that
 * may throw, so a failure leaves screen, mode and status as they were. Consent is tested on
 * leaving the first screen and again before an install.
 */
#include "installer/SetupFlow.h"

#include "installer/InstallError.h"
#include "installer/SetupErrorText.h"
#include "installer/Utf8Text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tonvik {
namespace {

namespace fs = std::filesystem;

ScreenItem heading(std::string_view text) {
    return {ScreenItemKind::heading, std::string(text)};
}

ScreenItem text(std::string_view text) {
    return {ScreenItemKind::text, std::string(text)};
}

ScreenItem button(std::string_view title, SetupAction action) {
    return {ScreenItemKind::button, std::string(title), action};
}

// For kinds without a text of their own; the action keeps its default, which has no meaning for
// them.
ScreenItem item(ScreenItemKind kind) {
    return {kind, {}};
}

std::vector<ScreenItem> consentItems() {
    return {
        heading("Install Tonvik 0.99"),
        text("For Apple Silicon, macOS 26 or later and native Apple Silicon REAPER 7.75 or later. "
             "Save your projects and close REAPER before installing."),
        item(ScreenItemKind::noticeButtons),
        item(ScreenItemKind::consentBox),
        button("Continue", SetupAction::continueSetup),
        item(ScreenItemKind::status),
    };
}

std::vector<ScreenItem> destinationItems(bool removeMode) {
    std::vector<ScreenItem> items{
        heading(removeMode ? "Remove Tonvik" : "Choose your REAPER folder"),
        text("Select the resource folder shown by REAPER's Options → Show REAPER resource path. "
             "Close every REAPER instance before continuing."),
        item(ScreenItemKind::destinationRow),
    };
    // Only remove mode shows this box, whose tick runOperation() hands to the transaction's
    // remove().
    if (removeMode) {
        items.push_back(text("Removes only unchanged files recorded by this setup. Your user "
                             "presets and projects are retained."));
        items.push_back(item(ScreenItemKind::removeNormBox));
    } else {
        items.push_back(text("Installs Tonvik, Norm Gain and the supplied factory preset. "
                             "Existing package files are backed up before replacement. An older "
                             "Tonvik probe extension is backed up and removed to prevent loading "
                             "two copies."));
    }
    // Both modes use the same action: performInstallation() picks install or remove from the
    // flow's mode, not from the button pressed.
    items.push_back(button(removeMode ? "Remove" : "Install", SetupAction::performInstallation));
    items.push_back(item(ScreenItemKind::status));
    return items;
}

std::vector<ScreenItem> resultItems(bool removeMode) {
    return {
        heading(removeMode ? "Tonvik removed" : "Tonvik installed"),
        text(removeMode ? "You can reopen REAPER. Your projects and user presets are retained."
                        : "Open REAPER, then choose Extensions → Open Tonvik Panel."),
        button("Close", SetupAction::close),
    };
}

// Runs one action; whatever it throws becomes the error sheet, told as a failure at that site,
// so no exception reaches the window.
template <typename Action> SetupOutcome guarded(SetupErrorSite site, Action&& action) {
    try {
        return std::forward<Action>(action)();
    } catch (const std::exception& error) {
        // A fresh outcome, so screenChanged stays false and the window keeps the screen it has.
        SetupOutcome failed;
        failed.error = setupErrorText(error, site);
        return failed;
    }
}

// The package, checked afresh; a failure of the system while reading it is told as one of the
// package, wherever the action works otherwise.
VerifiedPackage checkedPackage(const SetupServices& services) {
    try {
        return services.packagePayload();
    } catch (const InstallError&) {
        // Handlers are tried in order, so this one must stand before the std::exception one for
        // the installer's own refusals to keep their text.
        throw;
    } catch (const std::exception& error) {
        // Worded here, where the package is known to be the cause; guarded() in
        // performInstallation() would tell it as a failure of the resource folder.
        fail(setupErrorText(error, SetupErrorSite::package));
    }
}

SetupOutcome screenChanged() {
    SetupOutcome outcome;
    outcome.screenChanged = true;
    return outcome;
}

// One install or remove in a transaction of its own, which is gone (its lock released) when
// this returns or throws. Answers the backup folder.
fs::path runOperation(const SetupServices& services, bool removeMode, const SetupInputs& inputs) {
    // Lives until this function returns, so the package check and the install both happen within
    // the transaction.
    MacInstallTransaction transaction(expandLeadingTilde(inputs.destination, services.home),
                                      services.reaperRunning);
    if (removeMode) {
        return transaction.remove(inputs.removeNormTicked);
    }
    // Removal has already returned above and needs no consent. The inputs come afresh with each
    // action, so the tick continueSetup() saw is not relied on.
    if (!inputs.consentTicked) {
        fail(std::string(setup_text::acceptFirst));
    }
    // continueSetup() kept no package, and the files may have changed since, so the install uses
    // the result of its own check.
    const VerifiedPackage package = checkedPackage(services);
    return transaction.install(package.payload, package.manifest.version);
}

// The notice's bytes as this very check verified them; nothing is read again, so the sheet
// cannot show a file swapped after the check.
NoticeSheet verifiedNotice(const VerifiedPackage& package, const ShownNotice& shown) {
    const std::string name(shown.fileName);
    const auto notice = package.notices.find(name);
    if (notice == package.notices.end()) {
        fail("A package notice failed verification: " + name);
    }
    // Tested before the bytes become the sheet's text, which is promised to be UTF-8.
    if (!isUtf8Text(notice->second)) {
        fail(std::string(setup_text::noticeNotText) + name);
    }
    return {std::string(shown.title), std::string(notice->second.begin(), notice->second.end())};
}

// Plain ASCII arithmetic, independent of the locale: 'r' is 114, and 114 - 97 + 65 = 82 is 'R'.
// Other characters pass through unchanged.
char asciiUpper(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

} // namespace

std::string defaultDestination(const fs::path& home) {
    return (home / "Library/Application Support/REAPER").string();
}

fs::path expandLeadingTilde(std::string_view text, const fs::path& home) {
    if (text == "~" || text.starts_with("~/")) {
        // Joined as text: the rest may begin with "/" and must not replace the home folder.
        return fs::path(home.string() + std::string(text.substr(1)));
    }
    // "~name" forms and a tilde further in are kept literally: "~bob/x" stays "~bob/x".
    return fs::path(text);
}

SetupFlow::SetupFlow(SetupServices services) : services_(std::move(services)) {}

std::vector<ScreenItem> SetupFlow::screenItems() const {
    switch (screen_) {
    case SetupScreen::consent:
        return consentItems();
    case SetupScreen::destination:
        return destinationItems(removeMode_);
    case SetupScreen::result:
        return resultItems(removeMode_);
    }
    // Serves only values outside the enumeration; without a default label, a compiler can warn
    // when a new screen is not handled above.
    return {};
}

SetupOutcome SetupFlow::continueSetup(const SetupInputs& inputs) {
    // A missing tick is answered with a hint, not the error sheet. The empty outcome asks for no
    // rebuild, so the window must read status() to show it.
    if (!inputs.consentTicked) {
        status_ = setup_text::consentHint;
        return {};
    }
    return guarded(SetupErrorSite::package, [&] {
        // Called only for its check, the package itself being dropped; a throw here skips the
        // assignments below and keeps the consent screen.
        services_.packagePayload();
        removeMode_ = false;
        screen_ = SetupScreen::destination;
        status_.clear(); // each screen shows its status label emptied
        return screenChanged();
    });
}

// Checks neither consent nor package, so removal stays reachable when continueSetup() refuses.
SetupOutcome SetupFlow::selectRemoval() {
    removeMode_ = true;
    screen_ = SetupScreen::destination;
    status_.clear();
    return screenChanged();
}

SetupOutcome SetupFlow::performInstallation(const SetupInputs& inputs) {
    return guarded(SetupErrorSite::resourceFolder, [&] {
        // The transaction is gone once the path is back, so the result screen is set only after a
        // finished operation.
        const fs::path backup = runOperation(services_, removeMode_, inputs);
        screen_ = SetupScreen::result;
        status_.clear();
        SetupOutcome outcome = screenChanged();
        outcome.systemLogLine = std::string(setup_text::backupLogPrefix) + backup.string();
        return outcome;
    });
}

SetupOutcome SetupFlow::showNotice(SetupAction notice) {
    const auto shown = std::ranges::find(shownNotices, notice, &ShownNotice::action);
    if (shown == shownNotices.end()) {
        return {}; // not a notice's action: nothing to show
    }
    return guarded(SetupErrorSite::package, [&] {
        SetupOutcome outcome;
        // The package is a temporary that ends with this statement; the sheet holds its own copies
        // of title and text, so nothing points into it afterwards.
        outcome.notice = verifiedNotice(services_.packagePayload(), *shown);
        return outcome;
    });
}

SetupOutcome SetupFlow::close() {
    SetupOutcome outcome;
    outcome.terminate = true;
    return outcome;
}

bool isReaperApplication(const RunningApplication& application) {
    if (application.bundleIdentifier == reaperBundleIdentifier) {
        return true;
    }
    constexpr std::string_view reaper = "REAPER";
    // Lengths must match too: "Reaper" is accepted, "REAPER2" is not.
    return std::ranges::equal(application.executableName, reaper,
                              [](char letter, char upper) { return asciiUpper(letter) == upper; });
}

bool anyReaperRunning(const std::vector<RunningApplication>& applications) {
    return std::ranges::any_of(applications, isReaperApplication);
}

} // namespace tonvik
