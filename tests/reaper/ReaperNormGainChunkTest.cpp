// The static Norm Gain stage's private gain: the parts of a state chunk, the one canonical
// form of the "<JS_SER" text, and the gain found and replaced inside a track chunk.

#include "reaper/normgain/ReaperNormGainChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tonvik::test {
namespace {

using Parts = std::vector<std::string>;

// A block is cut one level deep: its own lines become one record each, and a nested block is a
// single record with everything inside it. Text that is not exactly one closed block gives no
// records at all.
TEST(ReaperNormGainChunkTest, ABlockSplitsIntoItsOwnLinesAndWholeNestedBlocks) {
    struct Case {
        const char* name;
        std::string block;
        std::optional<Parts> parts;
    };
    // The closing line gets a newline even where the text ended without one. Nesting is counted,
    // so a ">" of an inner block does not end the outer one, and anything but blank lines after
    // the outer close is refused.
    const std::vector<Case> cases = {
        {"lines and a nested block", "<TRACK {T}\nNAME x\n<FXCHAIN\nSHOW 0\n>\nIPHASE 0\n>\n",
         Parts{"<TRACK {T}\n", "NAME x\n", "<FXCHAIN\nSHOW 0\n>\n", "IPHASE 0\n", ">\n"}},
        {"blank lines go, indentation and carriage returns stay",
         "<A\r\n  \t\r\n\n  x 1\r\n  <B\r\n  >\r\n>",
         Parts{"<A\r\n", "  x 1\r\n", "  <B\r\n  >\r\n", ">\n"}},
        {"blocks within blocks stay whole", "<A\n<B\n<C\nx\n>\ny\n>\n>\n",
         Parts{"<A\n", "<B\n<C\nx\n>\ny\n>\n", ">\n"}},
        {"no opening line", "NAME x\n>\n", std::nullopt},
        {"never closed", "<A\n<B\n>\n", std::nullopt},
        {"a line after the close", "<A\n>\nx\n", std::nullopt},
        {"closed once too often", "<A\n<B\n>\n>\n>\n", std::nullopt},
        {"empty", "\n \n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(owningChunkRecords(c.block), c.parts) << c.name;
    }
    // The token is the first word of the record's first line, past any indentation; a blank record
    // has an empty one.
    EXPECT_EQ(chunkRecordToken("  <JS_SER\nAACAPwAAAAA=\n>\n"), "<JS_SER");
    EXPECT_EQ(chunkRecordToken("\t\n"), "");
}

// The gain is kept as a count of tenths of a dB, so 3.1 dB is 31, and counts from -600 to 420 are
// accepted. One gain has one accepted text: another spelling of it is refused, not normalised.
TEST(ReaperNormGainChunkTest, OnlyTheCanonicalTextOfAWholeTenthWithinRangeIsAGain) {
    struct Case {
        const char* state;
        std::optional<double> gain;
    };
    const std::vector<Case> cases = {
        {"AACAPwAAAAA=", 0.0},
        {"AACAPwAA+EE=", 3.1},
        {"AACAPwAAFsQ=", -60.0},
        {"AACAPwAA0kM=", 42.0},
        {"AACAPwDAFcQ=", -59.9},
        {"AACAPwCA0kM=", std::nullopt}, // 421 tenths
        {"AACAPwBAFsQ=", std::nullopt}, // -601 tenths
        {"AACAPwAASEE=", std::nullopt}, // 12.5 tenths: 1.25 dB
        {"AACAPwAAAIA=", std::nullopt}, // -0 tenths: 0 dB is written with +0
        {"AACAPwAAwH8=", std::nullopt}, // not a number
        {"AACAPwAAgH8=", std::nullopt}, // infinite
        {"AAAAQAAAAAA=", std::nullopt}, // 2.0 first
        {"AACAPwAAAAB=", std::nullopt}, // padding bits set
        {"AACAPwAAAAA", std::nullopt},
        {"AACAPwAAAAA==", std::nullopt},
        {"AACAPwAA*AA=", std::nullopt},
        {"aacapwaaaaa=", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeNormGainState(c.state), c.gain) << c.state;
    }
    EXPECT_EQ(encodeNormGainState(0.0), "AACAPwAAAAA=");
    // -0.04 dB is -0.4 tenths, which rounds to minus zero. It has to be written as +0, since the
    // decoder refuses the other form.
    EXPECT_EQ(encodeNormGainState(-0.04), "AACAPwAAAAA=");
    EXPECT_EQ(encodeNormGainState(3.14), "AACAPwAA+EE=");
    // 0.25 dB is 2.5 tenths and becomes 3; rounding halves to even would give 2.
    EXPECT_EQ(encodeNormGainState(0.25), encodeNormGainState(0.3)); // halves away from zero
    EXPECT_EQ(encodeNormGainState(-0.25), encodeNormGainState(-0.3));
    EXPECT_EQ(encodeNormGainState(-59.95), "AACAPwAAFsQ=");
    // Every gain in range must survive the round trip exactly. The comparison has no tolerance, so
    // decoding must match a division by 10.0; multiplying by 0.1 would turn 3 tenths into a
    // slightly different number than 0.3.
    for (int tenths = -600; tenths <= 420; ++tenths) {
        const std::string state = encodeNormGainState(tenths / 10.0);
        ASSERT_EQ(state.size(), 12u);
        ASSERT_EQ(state.substr(0, 5), "AACAP");
        ASSERT_EQ(decodeNormGainState(state), tenths / 10.0) << tenths;
    }
}

// Builds a track with two FX: ReaEQ at index 0 with GUID {A}, and the given JS line at index 1
// with {B}. Each FXID line follows its plug-in, after the state block. The state goes in
// unchecked, so a case can pass text that closes the block and opens another.
std::string stageChunk(const std::string& jsLine, const std::string& state) {
    return "<TRACK {T}\nNAME \"Master\"\n<FXCHAIN\nSHOW 0\nBYPASS 0 0 0\n"
           "<VST \"VST: ReaEQ\" reaeq 0 \"\" 0\nZXE=\n>\nFXID {A}\nWAK 0 0\nBYPASS 1 0 0\n" +
           jsLine + "\n0 - -\n>\n<JS_SER\n" + state + "\n>\nFXID {B}\nWAK 0 0\n>\n>\n";
}

TEST(ReaperNormGainChunkTest, TheStagesGainIsFoundAndReplacedInItsTrackChunk) {
    const std::string js = "<JS \"Tonvik/TONVIK_Norm_Gain_Static.jsfx\" \"\"";
    const std::string chunk = stageChunk(js, "AACAPwAA+EE=");
    // Without a new gain this only reads, and the chunk comes back unchanged. The GUID must belong
    // to the FX at the index.
    const std::optional<PrivateNormGainState> read = privateNormGainState(chunk, 1, "{B}", {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->gainDb, 3.1);
    EXPECT_EQ(read->chunk, chunk);
    // An empty GUID leaves the index alone to choose the FX. The result still reports the gain
    // found, 3.1, while its chunk carries the new one, -12.34 rounded to -12.3.
    const std::optional<PrivateNormGainState> written = privateNormGainState(chunk, 1, "", -12.34);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->gainDb, 3.1);
    // Comparing the whole text shows that nothing but the state changed.
    EXPECT_EQ(written->chunk, stageChunk(js, encodeNormGainState(-12.3)));

    struct Case {
        const char* name;
        std::string chunk;
        int fx;
        std::string guid;
        // Empty asks for a read, a number for a replacement.
        std::optional<double> gain;
    };
    const std::string good = "AACAPwAA+EE=";
    // Each case breaks one condition, and one is enough to refuse. 42.04 would round to an allowed
    // 42.0, so the limit applies before rounding. Cutting the last two characters removes the
    // track's closing line.
    const std::vector<Case> refused = {
        {"another FX", chunk, 0, "", {}},
        {"no such FX", chunk, 2, "", {}},
        {"a negative index", chunk, -1, "", {}},
        {"another GUID", chunk, 1, "{A}", {}},
        {"a gain above 42 dB", chunk, 1, "", 42.04},
        {"a gain that is not a number", chunk, 1, "", std::nan("")},
        {"the legacy JSFX", stageChunk("<JS tonvik_norm_gain.jsfx \"\"", good), 1, "", {}},
        {"an unterminated path", stageChunk("<JS \"Tonvik_Norm_Gain_Static.jsfx", good), 1, "", {}},
        {"a state that is not canonical", stageChunk(js, "AACAPwAASEE="), 1, "", {}},
        {"a state of four words", stageChunk(js, good + " x"), 1, "", {}},
        {"a second state", stageChunk(js, good + "\n>\n<JS_SER\n" + good), 1, "", {}},
        {"a second FX chain", chunk.substr(0, chunk.size() - 2) + "<FXCHAIN\n>\n>\n", 1, "", {}},
        {"a missing close", chunk.substr(0, chunk.size() - 2), 1, "", {}},
        {"closed once too often", chunk + ">\n", 1, "", {}},
        {"no track", "<ITEM\n" + chunk.substr(chunk.find('\n') + 1), 1, "", {}},
        {"no FX chain", "<TRACK\nNAME x\n>\n", 0, "", {}},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(privateNormGainState(c.chunk, c.fx, c.guid, c.gain)) << c.name;
    }
    // A bare path, and one with an escaped quote in a folder's name.
    EXPECT_TRUE(privateNormGainState(stageChunk("<JS Tonvik_Norm_Gain_Static.jsfx \"\"", good), 1,
                                     "{B}", {}));
    // The file name matches in any letter case and in any folder, and an escaped quote must not be
    // taken for the end of the path.
    EXPECT_TRUE(privateNormGainState(
        stageChunk(R"(<JS "My \"Fx\"/tonvik_norm_gain_static.JSFX" "")", good), 1, "{B}", {}));
}

} // namespace
} // namespace tonvik::test
