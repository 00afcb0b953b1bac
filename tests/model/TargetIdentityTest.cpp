/*
 * Pins how a target identity is turned into a text id, which identities may be captured, what
 * kinds and policies are called, and how an identity is found again in a project. Most of this
 * works on plain identity values; the resolution test also needs a fake host holding one track
 * with two FX and two sends. Ids and resolution share one rule: a GUID decides when it is present,
 * and a slot number matters only when the GUID is empty.
 */
#include "model/TargetIdentity.h"
#include "model/TargetResolution.h"

#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using namespace fixture;

TEST(StableTargetId, KeysEveryKindOfIdentity) {
    // Several address parts are filled at once to fix their precedence: FX before track before
    // send. The kind still supplies the leading number, so this trackVolume identity becomes
    // "1:T:fx:F:param=4", with the track taken from the FX address and not from "OTHER".
    TargetIdentity fxWinsOverTheRest = fxIdentity(TargetKind::trackVolume, "T", "F", 1, 4, 0);
    fxWinsOverTheRest.trackGuid = "OTHER";
    fxWinsOverTheRest.send = SendAddress{{"S", "D", 2}};
    TargetIdentity trackWinsOverSend = trackIdentity(TargetKind::sendPan, "T");
    trackWinsOverSend.send = SendAddress{{"S", "D", 2}};

    // The id begins with the numeric value of the kind, 0 for fxParameter up to 7 for fxWet, so
    // renumbering the enum would change the ids. Missing and empty track GUIDs both leave the text
    // blank, negative numbers are printed as they are, and the FX chain leaves no trace in the id.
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

// Capture asks whether the identity has a usable form, not whether the target exists. FX kinds
// need an FX address on chain 0, and wet needs an FX GUID as well. Track and send kinds pass even
// with empty addresses, as does the unknown kind 12.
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
    // 8 is the first number after fxWet. An unknown kind gets a generic word, while an unknown
    // policy below gets an empty string.
    EXPECT_EQ(targetKindName(static_cast<TargetKind>(8)), "Target");
    EXPECT_EQ(automationTargetPolicyName(AutomationTargetPolicy::writeListenWindow),
              "Write Listen window");
    EXPECT_EQ(automationTargetPolicyName(static_cast<AutomationTargetPolicy>(3)), "");
}

TEST(ResolveTarget, FindsEachKindAgainInTheActiveProject) {
    using Status = TargetResolutionStatus;
    fake::FakeHostAdapter host;
    // FX and sends are numbered from 0 in the order they are added, so F1 and D1 both have index
    // 1. The sends are added as volume controls, yet pan and phase identities resolve on them too:
    // the lookup finds the send, not the control.
    host.addFxParameter("T", "F0", 0, "Gain", "EQ");
    host.addFxParameter("T", "F1", 2, "Mix", "Comp");
    host.addSendControl(TargetKind::sendVolume, "T", "D0");
    host.addSendControl(TargetKind::sendVolume, "T", "D1");
    // The expected triple is status, FX index and send index, with -1 where an index does not
    // apply. incompleteIdentity is for identities whose form rules them out, such as another FX
    // chain or a wet target without a GUID; notFound means the form is acceptable but nothing in
    // the project matches.
    const struct {
        TargetIdentity identity;
        TargetResolution expected;
    } cases[] = {
        {trackIdentity(TargetKind::trackVolume, "T"), {Status::resolved, -1, -1}},
        {trackIdentity(TargetKind::trackPan, "Gone"), {Status::notFound, -1, -1}},
        {trackIdentity(TargetKind::trackPhaseInvert, ""), {Status::notFound, -1, -1}},
        {trackIdentity(TargetKind::trackVolume, std::nullopt), {Status::notFound, -1, -1}},
        // The FX GUID wins over a stale slot.
        {fxIdentity(TargetKind::fxParameter, "T", "F1", 9, 2), {Status::resolved, 1, -1}},
        {fxIdentity(TargetKind::fxParameter, "T", "Gone", 0, 2), {Status::notFound, -1, -1}},
        {fxIdentity(TargetKind::fxParameter, "T", "", 1, 2), {Status::resolved, 1, -1}},
        {fxIdentity(TargetKind::fxParameter, "T", "", 5, 2), {Status::notFound, -1, -1}},
        {fxIdentity(TargetKind::fxParameter, "T", "", -1, 2), {Status::notFound, -1, -1}},
        {fxIdentity(TargetKind::fxParameter, "T", "F0", 0, -1), {Status::notFound, -1, -1}},
        {fxIdentity(TargetKind::fxParameter, "", "F0", 0, 0), {Status::notFound, -1, -1}},
        {fxIdentity(TargetKind::fxParameter, "Gone", "F0", 0, 0), {Status::notFound, -1, -1}},
        {fxIdentity(TargetKind::fxParameter, "T", "F0", 0, 0, kInputFxChain),
         {Status::incompleteIdentity, -1, -1}},
        {fxIdentity(TargetKind::fxParameter, "T", "F0", 0, 0, kMonitoringFxChain),
         {Status::incompleteIdentity, -1, -1}},
        {fxIdentity(TargetKind::fxWet, "T", "F1", -1, -1), {Status::resolved, 1, -1}},
        {fxIdentity(TargetKind::fxWet, "T", "", 1, -1), {Status::incompleteIdentity, -1, -1}},
        {TargetIdentity{TargetKind::fxWet, std::nullopt, std::nullopt, std::nullopt},
         {Status::incompleteIdentity, -1, -1}},
        // Sends: destination GUID first, the slot only when it is empty.
        {sendIdentity(TargetKind::sendPan, "T", "D1", 0), {Status::resolved, -1, 1}},
        {sendIdentity(TargetKind::sendVolume, "T", "Gone", 0), {Status::notFound, -1, -1}},
        {sendIdentity(TargetKind::sendPhaseInvert, "T", "", 0), {Status::resolved, -1, 0}},
        {sendIdentity(TargetKind::sendPhaseInvert, "T", "", 2), {Status::notFound, -1, -1}},
        {TargetIdentity{TargetKind::sendVolume, std::nullopt, std::nullopt, std::nullopt},
         {Status::notFound, -1, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveTarget(c.identity, host), c.expected) << stableTargetId(c.identity);
    }
    EXPECT_TRUE(host.writes.empty());
}

} // namespace
} // namespace tonvik
