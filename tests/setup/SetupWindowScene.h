#pragma once

// The real setup delegate in a real window: a copy of the built package in a temporary folder,
// a home folder there holding a REAPER resource folder, and the window's buttons pressed as a
// user presses them.

#import "installer/setup/SetupDelegate.h"
#import "tests/support/display/DisplayFixture.h"

#include "tests/installer/InstallerFixtures.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tonvik::setup::test {

class SetupWindowTest : public mac::test::DisplayTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The package copy's payload and notices, verified with the compiled digest.
    VerifiedPackage verifiedPackage() const;
    // Services over the package copy, with no REAPER running and home = home_.
    SetupServices services() const;
    // A delegate over those services, launched: its window shows the consent screen and holds
    // the input focus.
    SetupDelegate* launch(SetupServices services);
    SetupDelegate* launch() { return launch(services()); }

    // The enabled push button or check box of that title in the window, clicked; fails the
    // test when there is none.
    void press(const std::string& title);
    bool hasButton(const std::string& title) const;
    // The texts of the screen's labels, top to bottom.
    std::vector<std::string> labels() const;
    // Through the consent screen to the destination screen in install mode.
    void continueToDestination();
    // The error sheet's informative text after pressing that button (answered by the script).
    std::string errorAfterPressing(const std::string& title);

    std::unique_ptr<fixture::TemporaryFolder> scratch_;
    std::filesystem::path contents_; // the package copy's "Contents"
    std::filesystem::path home_;
    std::filesystem::path resources_; // home_/REAPER, a resource folder
    SetupDelegate* delegate_ = nil;
};

} // namespace tonvik::setup::test
