// The Norm Gain JSFX's floating windows keep their size while the extension is loaded, in real
// windows: the lock is seen in each window's style and zoom button.

#include "tests/extension/ExtensionLibrary.h"

namespace tonvik::shell::test {

namespace {

constexpr NSUInteger kResizable = NSResizableWindowMask;

bool resizable(void* window) {
    return ([static_cast<NSWindow*>(window) styleMask] & kResizable) != 0;
}

// Only where the window itself draws a zoom button (not where the window manager decorates
// it, as openbox does here) is there one to look at.
bool zoomButtonIs(void* window, bool enabled) {
    NSButton* zoom = [static_cast<NSWindow*>(window) standardWindowButton:NSWindowZoomButton];
    return zoom == nil || static_cast<bool>([zoom isEnabled]) == enabled;
}

bool locked(void* window) {
    return !resizable(window) && zoomButtonIs(window, false);
}
bool unlocked(void* window) {
    return resizable(window) && zoomButtonIs(window, true);
}

class NormGainWindowLockTest : public ExtensionTest {
  protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        track = host.addTrack(project, "Vocal");
        standin::Fx norm = host.newStaticNormGain();
        // In a subfolder of the effects folder, in another letter case.
        norm.ident = "Tonvik/TONVIK_norm_gain_static.JSFX";
        normFx = host.appendFx(track, norm);
        otherFx = host.appendFx(track, host.newFx("JS: Volume", {}, "Utility/volume.jsfx", "JS"));
    }

    bool waitUntilLocked(void* window) {
        return screen.runUntil([window] { return locked(window); }, 3.0);
    }

    MediaTrack* track = nullptr;
    int normFx = 0;
    int otherFx = 0;
};

TEST_F(NormGainWindowLockTest, AFloatingNormGainWindowIsLockedUntilUnload) {
    void* norm = screen.floatTrackFx(track, normFx);
    void* other = screen.floatTrackFx(track, otherFx);
    screen.run(0.2);
    ASSERT_TRUE(unlocked(norm));
    ASSERT_EQ(load(), 1);
    host.pumpTimers(); // the first tick acts at once
    EXPECT_TRUE(locked(norm));

    screen.run(0.5);
    EXPECT_TRUE(unlocked(other));

    // Closed and floated again: a new window, locked anew.
    screen.closeWindow(norm);
    screen.run(0.2);
    void* again = screen.floatTrackFx(track, normFx);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(waitUntilLocked(again));

    unload();
    EXPECT_TRUE(unlocked(again));
    EXPECT_TRUE(unlocked(other));
}

TEST_F(NormGainWindowLockTest, TheFullScanWalksTrackChainsOnlyTheFocusedInputFxIsLookedAt) {
    MediaTrack* master = project->master;
    const int masterNorm = host.appendFx(master, host.newLegacyNormGain());
    const int input = host.addInputFx(track, "JS: Tonvik Norm Gain", {});
    track->inputFx.back().ident = "Tonvik_Norm_Gain.jsfx";
    standin::Fx container = host.newFx("Container", {}, "", "Container");
    container.container = true;
    container.children.push_back(host.newLegacyNormGain());
    const int containerIndex = host.appendFx(track, container);
    MediaItem_Take* take = host.addTake(host.addItem(track));
    const int takeFx = host.addTakeFx(take, "JS: Tonvik Norm Gain", "Tonvik_Norm_Gain.jsfx", "JS");

    void* onMaster = screen.floatTrackFx(master, masterNorm);
    void* inputWindow = screen.floatTrackFx(track, input);
    void* child = screen.floatTrackFx(
        track, standin::ReaperStandin::containerChildIndex(track, containerIndex, 0));
    void* takeWindow = screen.floatTakeFx(take, takeFx);
    ASSERT_TRUE(onMaster && inputWindow && child && takeWindow);
    host.focusedFx.reset();
    ASSERT_EQ(load(), 1);

    EXPECT_TRUE(waitUntilLocked(onMaster));
    screen.run(0.5);
    EXPECT_TRUE(unlocked(inputWindow));
    EXPECT_TRUE(unlocked(child));
    EXPECT_TRUE(unlocked(takeWindow));

    host.focusedFx = standin::ReaperStandin::FocusedFx{0, -1, -1, input};
    EXPECT_TRUE(waitUntilLocked(inputWindow));
    // A focused take FX is none of the lock's business.
    host.focusedFx = standin::ReaperStandin::FocusedFx{0, 0, 0, takeFx};
    screen.run(0.3);
    EXPECT_TRUE(unlocked(takeWindow));
}

} // namespace

} // namespace tonvik::shell::test
