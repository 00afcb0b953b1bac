#include "model/VoteHistogramText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tonvik {
namespace {

using namespace std::string_view_literals;

TargetRowOutcomeSite site(double position, std::int32_t green, std::int32_t amber, std::int32_t red,
                          std::optional<double> winner = std::nullopt) {
    return {position, green, amber, red, winner};
}

TEST(VoteHistogramText, WritesOneTargetWithAWinner) {
    const VoteHistogramMap map{{"t", {site(0.5, 2, 1, 0, 0.25)}}};
    const std::string text = serializeVoteHistograms(map);
    EXPECT_EQ(text, "target \"t\"\nbin 0.5 2 1 0\nwinner 0.25\nend");
    EXPECT_EQ(deserializeVoteHistograms(text), map);
}

TEST(VoteHistogramText, EmptyMapIsTheEmptyText) {
    EXPECT_EQ(serializeVoteHistograms({}), "");
    EXPECT_TRUE(deserializeVoteHistograms("").empty());
}

TEST(VoteHistogramText, EscapesQuotesAndBackslashesInIds) {
    const VoteHistogramMap map{{"a\"b\\c", {site(0.5, 1, 0, 0)}},
                               {"spaced id\nwith a line feed\\", {}},
                               {"\"", {site(1.0, 0, 0, 4)}}};
    const std::string text = serializeVoteHistograms(map);
    EXPECT_NE(text.find("target \"a\\\"b\\\\c\"\n"), std::string::npos);
    EXPECT_NE(text.find("target \"\\\"\"\n"), std::string::npos);
    EXPECT_EQ(deserializeVoteHistograms(text), map);
}

TEST(VoteHistogramText, RoundTripsSeveralTargets) {
    const VoteHistogramMap map{
        {"0:T:fx:F:param=3",
         {site(0.0, 1, 0, 0), site(0.1, 0, 2, 0, -12.75), site(0.30000000000000004, 5, 5, 5),
          site(1.0, 0, 0, 1, 1e-300)}},
        {"1:T", {site(0.5, 2147483647, 0, 0, 0.1)}},
        {"4:T:send:D", {}},
        {"7:T:fx:F:control=:wet", {site(0.7, 0, 1, 3)}},
    };
    const std::string text = serializeVoteHistograms(map);
    EXPECT_EQ(deserializeVoteHistograms(text), map);
    EXPECT_NE(text.find("bin 0.10000000000000001 0 2 0\nwinner -12.75\n"), std::string::npos);
    EXPECT_NE(text.find("winner 0.10000000000000001\n"), std::string::npos);
    EXPECT_NE(text.find("target \"4:T:send:D\"\ntarget "), std::string::npos);
}

TEST(VoteHistogramText, ReadsWhatTheWriterNeverWrites) {
    const struct {
        std::string_view text;
        VoteHistogramMap expected;
    } cases[] = {
        // Any C white space separates words, before and after "end" too.
        {" \t target  plain\r\n\tbin 0 0 0 1\fbin 1 3 0 0\vwinner -2.5\n end \n\t",
         {{"plain", {site(0.0, 0, 0, 1), site(1.0, 3, 0, 0, -2.5)}}}},
        // A target line followed by another leaves the first without sites.
        {"target \"a\"\ntarget \"b\"\nbin 0.5 1 0 0\nend",
         {{"a", {}}, {"b", {site(0.5, 1, 0, 0)}}}},
        // A backslash takes any next character as it is.
        {"target \"\\a\\\"\\\\\"\nend", {{"a\"\\", {}}}},
        // An unquoted id runs to the next white space, quotes and backslashes included.
        {"target a\"b\\\nend", {{"a\"b\\", {}}}},
        {"target \"with space\"\nbin 1e-1 1 0 0\nend", {{"with space", {site(0.1, 1, 0, 0)}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deserializeVoteHistograms(c.text), c.expected) << c.text;
    }
}

TEST(VoteHistogramText, EveryFaultReadsAsTheEmptyMap) {
    // Each text starts with a valid target so that a kept prefix would show.
    const std::string_view cases[] = {
        "target \"ok\"\nbin 0.5 1 0 0",                                 // no "end"
        "target \"ok\"\nbin 0.5 1 0 0\nend x",                          // text after "end"
        "target \"ok\"\nend\nend",                                      // a second "end"
        "target \"ok\"\nend\0"sv,                                       // NUL is not white space
        "target \"ok\"\nEND",                                           // keywords are exact
        "target \"ok\"\nsite 0.5 1 0 0\nend",                           // unknown word
        "target \"ok\"\ntarget \"\"\nend",                              // empty id
        "target \"ok\"\ntarget \"ok\"\nend",                            // duplicate id
        "target \"ok\"\ntarget ok\nend",                                // duplicate, unquoted
        "target \"ok\"\ntarget \"open\nend",                            // unterminated quote
        "target \"ok\"\ntarget \"open\\\"\nend",                        // escaped closing quote
        "target \"ok\"\ntarget \"a\"b\nend",                            // text glued to the quote
        "target \"ok\"\ntarget",                                        // no id at all
        "bin 0.5 1 0 0\nend",                                           // bin before a target
        "target \"ok\"\nbin 0.25 1 0 0\nbin 0.25 1 0 0\nend",           // equal positions
        "target \"ok\"\nbin 0.5 1 0 0\nbin 0.25 1 0 0\nend",            // falling positions
        "target \"ok\"\nbin -0.1 1 0 0\nend",                           // below 0
        "target \"ok\"\nbin 1.0000000000000002 1 0 0\nend",             // above 1
        "target \"ok\"\nbin nan 1 0 0\nend",                            // not a number
        "target \"ok\"\nbin inf 1 0 0\nend",                            // not finite
        "target \"ok\"\nbin 0.5 0 0 0\nend",                            // no vote at all
        "target \"ok\"\nbin 0.5 -1 2 0\nend",                           // negative count
        "target \"ok\"\nbin 0.5 2147483648 0 0\nend",                   // count overflows
        "target \"ok\"\nbin 0.5 1.5 0 0\nend",                          // fractional count
        "target \"ok\"\nbin 0.5 1 0\nend",                              // missing count
        "target \"ok\"\nbin 0.5x 1 0 0\nend",                           // number with a tail
        "target \"ok\"\nbin 0.5 1 0 0winner 0.25\nend",                 // count with a tail
        "target \"ok\"\nbin 0,5 1 0 0\nend",                            // comma decimal point
        "winner 0.25\nend",                                             // winner before a target
        "target \"ok\"\nwinner 0.25\nbin 0.5 1 0 0\nend",               // winner before a bin
        "target \"ok\"\nbin 0.5 1 0 0\nwinner 0.25\nwinner 0.5\nend",   // second winner
        "target \"ok\"\nbin 0.5 1 0 0\nwinner inf\nend",                // infinite winner
        "target \"ok\"\nbin 0.5 1 0 0\nwinner -nan\nend",               // NaN winner
        "target \"ok\"\nbin 0.5 1 0 0\nwinner\nend",                    // winner without a value
        "target \"ok\"\nbin 0.5 1 0 0\nwinner 0.25dB\nend",             // winner with a tail
        "target \"ok\"\nbin 0.5 1 0 0\ntarget \"next\"\nwinner 0\nend", // no site for the winner
    };
    for (const std::string_view text : cases) {
        EXPECT_TRUE(deserializeVoteHistograms(text).empty()) << text;
    }
}

TEST(VoteHistogramText, DoublesReadBackIdentically) {
    const double values[] = {0.1, 0.2, 1.0 / 3.0, 0.30000000000000004, 5e-324, 1.0 - 1e-16, 0.0};
    for (const double value : values) {
        const VoteHistogramMap map{{"t", {site(value, 1, 0, 0, value * -1e300)}}};
        const VoteHistogramMap read = deserializeVoteHistograms(serializeVoteHistograms(map));
        ASSERT_EQ(read.size(), 1u) << value;
        const TargetRowOutcomeSite& readSite = read.at("t").front();
        EXPECT_EQ(readSite.position, value);
        EXPECT_EQ(readSite.winner, value * -1e300);
    }
}

} // namespace
} // namespace tonvik
