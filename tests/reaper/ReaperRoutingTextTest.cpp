/*
 * Checks the text form of a routing in both directions. The text is a header line, then for each
 * entry a track line of six TAB-separated fields whose last is a count, followed by that many send
 * lines. Writing must give back every value exactly, while reading allows a few harmless
 * variations and otherwise refuses the whole text.
 */
#include "reaper/routing/ReaperRoutingText.h"

#include "RoutingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonvik::test {
namespace {

// A valid send line; the broken ones below mostly differ from it in a single field, so each
// refusal has one cause.
constexpr const char* kSend = "send\t1\t0\t2\t0.5\t-1\t0\t0\t-1\t0\t0\t0\t1\n";

// Supplies the header, so that the tables below hold only the lines after it.
std::string record(const std::string& body) {
    return "routing_project_state_v1\n" + body;
}

TEST(ReaperRoutingTextTest, OneMasterEntryRoundTrips) {
    const RoutingProjectState routing = {routeTrack("MASTER")};
    const std::string text = serializeRoutingProjectState(routing);
    EXPECT_EQ(text, "routing_project_state_v1\ntrack\tMASTER\t1\t0\t0\t0\n");
    EXPECT_EQ(deserializeRoutingProjectState(text), routing);
}

TEST(ReaperRoutingTextTest, EveryValueRoundTripsExactly) {
    RouteTrackState audition =
        routeTrack("{B}", {hardwareOutput(0.1), hardwareOutput(1e-300, -3)}, true);
    audition.auditionTrack = true;
    HardwareOutputSend plain;
    // Since -0.0 == 0.0, comparing the routings would not notice a lost sign; the signbit check at
    // the end does.
    plain.pan = -0.0;
    plain.destinationChannel = std::numeric_limits<std::int32_t>::min();
    plain.midiFlags = std::numeric_limits<std::int32_t>::max();
    const RoutingProjectState routing = {routeTrack("MASTER", {plain}), audition,
                                         routeTrack("", {})};
    const std::string text = serializeRoutingProjectState(routing);
    // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 is written as
    // 0.10000000000000001.
    EXPECT_NE(text.find("\t0.10000000000000001\t"), std::string::npos) << text;
    EXPECT_EQ(deserializeRoutingProjectState(text), routing);
    EXPECT_TRUE(std::signbit(deserializeRoutingProjectState(text)->front().hardwareOutputs[0].pan));
}

TEST(ReaperRoutingTextTest, ReadsWhatTheFormatAllows) {
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"empty lines between track blocks",
         "\ntrack\tMASTER\t1\t0\t0\t1\n" + std::string(kSend) + "\n\ntrack\t{A}\t0\t0\t0\t0\n\n"},
        {"no final line feed", "track\t{A}\t0\t0\t0\t0"},
        {"leading space and sign", "track\t{A}\t +1\t-0\t0\t+0\n"},
        {"nothing after the header", ""},
    };
    for (const auto& [name, body] : accepted) {
        EXPECT_TRUE(deserializeRoutingProjectState(record(body))) << name;
    }
    // Being accepted is not enough: the field " +1" must also be read as 1, which makes the entry
    // the master.
    const auto spaced = deserializeRoutingProjectState(record("track\t{A}\t +1\t-0\t0\t+0\n"));
    ASSERT_TRUE(spaced);
    EXPECT_TRUE(spaced->front().master);
}

TEST(ReaperRoutingTextTest, RefusesAnyBrokenRecordWhole) {
    // This line announces one send, so in the cases that use it the fault lies in the send line
    // that follows.
    const std::string track = "track\tMASTER\t1\t0\t0\t1\n";
    // Empty lines are fine between blocks but not inside one: with a count of 2, the next two
    // lines must both be sends. The value 2147483648 is one more than a 32-bit integer holds.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"NaN volume", track + "send\t1\t0\t2\tnan\t-1\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"infinite pan", track + "send\t1\t0\t2\t0.5\tinf\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"flag 2", track + "send\t2\t0\t2\t0.5\t-1\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"1.5 in an int", track + "send\t1\t0\t1.5\t0.5\t-1\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"a letter after a number", track + "send\t1\t0\t2\t0.5x\t-1\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"a letter after a count", "track\tMASTER\t1\t0\t0\t1a\n" + std::string(kSend)},
        {"trailing space after a number",
         track + "send\t1\t0\t2 \t0.5\t-1\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"an int beyond 32 bits",
         track + "send\t1\t0\t2147483648\t0.5\t-1\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"a short send block", "track\tMASTER\t1\t0\t0\t2\n" + std::string(kSend)},
        {"an empty line inside a send block",
         "track\tMASTER\t1\t0\t0\t2\n" + std::string(kSend) + "\n" + kSend},
        {"a send line with a trailing TAB",
         track + "send\t1\t0\t2\t0.5\t-1\t0\t0\t-1\t0\t0\t0\t1\t\n"},
        {"a track line of five fields", "track\tMASTER\t1\t0\t0\n"},
        {"a negative count", "track\tMASTER\t1\t0\t0\t-1\n"},
        {"a send line where a track line belongs", kSend},
        {"a send line of another kind", track + "sendx\t1\t0\t2\t0.5\t-1\t0\t0\t-1\t0\t0\t0\t1\n"},
        {"two signs", "track\tMASTER\t+-1\t0\t0\t0\n"},
    };
    for (const auto& [name, body] : refused) {
        EXPECT_EQ(deserializeRoutingProjectState(record(body)), std::nullopt) << name;
    }
    // The header must match to the end of its line, so a carriage return before the line feed
    // spoils it. A header alone is a valid empty routing, but text without one is not.
    EXPECT_EQ(deserializeRoutingProjectState("routing_project_state_v1\r\n"), std::nullopt);
    EXPECT_EQ(deserializeRoutingProjectState(""), std::nullopt);
}

} // namespace
} // namespace tonvik::test
