#include "model/TargetIdentity.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using namespace fixture;

TEST(StableTargetId, KeysEveryKindOfIdentity) {
    TargetIdentity fxWinsOverTheRest = fxIdentity(TargetKind::trackVolume, "T", "F", 1, 4, 0);
    fxWinsOverTheRest.trackGuid = "OTHER";
    fxWinsOverTheRest.send = SendAddress{{"S", "D", 2}};
    TargetIdentity trackWinsOverSend = trackIdentity(TargetKind::sendPan, "T");
    trackWinsOverSend.send = SendAddress{{"S", "D", 2}};

    const struct {
        TargetIdentity identity;
        const char* expected;
    } cases[] = {
        {fxIdentity(TargetKind::fxParameter, "T", "F", 9, 3, 0), "0:T:fx:F:param=3"},
        {fxIdentity(TargetKind::fxParameter, "T", "", 2, 5, 0), "0:T:fx:slot=2:param=5"},
        {fxIdentity(TargetKind::fxParameter, "T", "", -3, -12, 1), "0:T:fx:slot=-3:param=-12"},
        {fxIdentity(TargetKind::fxWet, "T", "F", -1, -1, 0), "7:T:fx:F:control=:wet"},
        {fxIdentity(TargetKind::fxWet, "T", "", -1, -1, 0), "7:T:fx:slot=-1:control=:wet"},
        {fxIdentity(TargetKind::fxParameter, "", "", 0, 0, 0), "0::fx:slot=0:param=0"},
        {trackIdentity(TargetKind::trackVolume, "T"), "1:T"},
        {trackIdentity(TargetKind::trackPhaseInvert, "{A-B}"), "3:{A-B}"},
        {trackIdentity(TargetKind::trackVolume, std::nullopt), "1:"},
        {trackIdentity(TargetKind::trackPan, ""), "2:"},
        {sendIdentity(TargetKind::sendVolume, "T", "D", 4), "4:T:send:D"},
        {sendIdentity(TargetKind::sendPhaseInvert, "T", "", 0), "6:T:send:slot=0"},
        {sendIdentity(TargetKind::sendPan, "", "", -2), "5::send:slot=-2"},
        {fxWinsOverTheRest, "1:T:fx:F:param=4"},
        {trackWinsOverSend, "5:T"},
        {TargetIdentity{TargetKind::sendVolume, {}, {}, {}}, "4:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stableTargetId(c.identity), c.expected);
    }
}

TEST(StableTargetId, IgnoresTheStaleSlotWhenTheFxHasAGuid) {
    EXPECT_EQ(stableTargetId(fxIdentity(TargetKind::fxParameter, "T", "F", 9, 3, 0)),
              stableTargetId(fxIdentity(TargetKind::fxParameter, "T", "F", 0, 3, 0)));
}

TEST(CanCaptureTarget, FollowsKindAndChainLocation) {
    const struct {
        TargetIdentity identity;
        bool capturable;
    } cases[] = {
        {fxIdentity(TargetKind::fxParameter, "T", "F", 0, 3, 0), true},
        {fxIdentity(TargetKind::fxParameter, "", "", -1, -1, 0), true},
        {fxIdentity(TargetKind::fxParameter, "T", "F", 0, 3, 1), false},
        {fxIdentity(TargetKind::fxParameter, "T", "F", 0, 3, 2), false},
        {fxIdentity(TargetKind::fxWet, "T", "F", -1, -1, 0), true},
        {fxIdentity(TargetKind::fxWet, "T", "", -1, -1, 0), false},
        {fxIdentity(TargetKind::fxWet, "T", "F", -1, -1, 1), false},
        {TargetIdentity{TargetKind::fxParameter, {}, std::string("T"), {}}, false},
        {TargetIdentity{TargetKind::fxWet, {}, {}, {}}, false},
        {trackIdentity(TargetKind::trackVolume, std::nullopt), true},
        {sendIdentity(TargetKind::sendPan, "", "", -1), true},
        {TargetIdentity{static_cast<TargetKind>(12), {}, {}, {}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canCaptureTarget(c.identity), c.capturable) << stableTargetId(c.identity);
    }
}

TEST(TargetKindName, NamesEveryKindAndFallsBack) {
    EXPECT_EQ(targetKindName(TargetKind::fxParameter), "FX parameter");
    EXPECT_EQ(targetKindName(TargetKind::trackPhaseInvert), "Track phase invert");
    EXPECT_EQ(targetKindName(TargetKind::sendVolume), "Send volume");
    EXPECT_EQ(targetKindName(TargetKind::fxWet), "Wet");
    EXPECT_EQ(targetKindName(static_cast<TargetKind>(8)), "Target");
    EXPECT_EQ(automationTargetPolicyName(AutomationTargetPolicy::writeListenWindow),
              "Write Listen window");
    EXPECT_EQ(automationTargetPolicyName(static_cast<AutomationTargetPolicy>(3)), "");
}

} // namespace
} // namespace tonvik
