// Versions 7 and 8 may carry the old two-pill block (Q, W and two R lines) after a target's
// setup lines.
#include "model/AdjustTargetText.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::joinLines;

// The numbers on the right are vector indexes, which the tests use to swap single lines. The S
// line selects mode 1, has a continuous part and no discrete one, and sets the legacy flag, so the
// text is valid only because the pill block supplies the discrete part. The Q line holds mode,
// key, id and pill count.
const std::vector<std::string> kLegacyLines = {
    "adjust_targets_v8",                                               // 0
    "A\t0",                                                            // 1
    "T\t0\t\tSynth\tWave\tOsc / Wave\t{T1}\t{F1}\t0\t3\t0\t\t\t-1\t0", // 2
    "X\t1\t0",                                                         // 3
    "S\t1\t1\t0\t1",                                                   // 4
    "C\t0\t0\t\tsine\t1\t1\t\tsaw\t0.5\t0.5\t\tsquare",                // 5
    "Q\t1\t77\t5\t2",                                                  // 6
    "W\t0\t0\t0\tsine",                                                // 7
    "R\tpill-a\t0\t0\t0\tsine\t0.5",                                   // 8
    "R\tpill-b\t1\t1\t2\tsaw\t0.5",                                    // 9
    "E",                                                               // 10
};

// A discrete block to place before the legacy one.
const std::vector<std::string> kDiscreteLines = {
    "D\t1",
    "V\t0.5\t0.5\t\thalf",
    "P\tpill-1\t0.5\t0.5\t\thalf\t1\t1",
};

// The distance coordinate is empty because the text does not carry it, which lets expected values
// be compared whole with what was read.
ResolvedTargetValue stored(double value, double coordinate, std::optional<std::int64_t> step,
                           std::string label) {
    return {value, coordinate, step, std::move(label), std::nullopt};
}

// The order is minimum, maximum, center, as in the C line, so "square" at 0.5 is the center.
ContinuousSearchSetup storedRange() {
    return {stored(0, 0, {}, "sine"), stored(1, 1, {}, "saw"), stored(0.5, 0.5, {}, "square")};
}

// An R line has no suggested field, so both pills are expected as not suggested. The current value
// comes from the W line.
DiscreteSearchSetup legacyPills() {
    return {{{"pill-a", stored(0, 0, 0, "sine"), 0.5, false},
             {"pill-b", stored(1, 1, 2, "saw"), 0.5, false}},
            stored(0, 0, 0, "sine")};
}

DiscreteSearchSetup discreteBlock() {
    return {{{"pill-1", stored(0.5, 0.5, {}, "half"), 1, true}}, stored(0.5, 0.5, {}, "half")};
}

// Mode 1 needs a key other than 0 and mode 2 needs key 0, yet both lead to the same discrete
// setup. Key and id leave no trace in the result: 77 and the largest unsigned 64-bit number give
// equal lists.
TEST(AdjustTargetTextLegacy, ActivePillBlockBecomesTheDiscretePart) {
    const struct {
        const char* what;
        const char* header;
        const char* settings;
        bool withDiscreteBlock;
    } cases[] = {
        {"v8, mode 1 with a key", "adjust_targets_v8", "Q\t1\t77\t5\t2", false},
        {"v7, mode 1 with a key", "adjust_targets_v7", "Q\t1\t77\t5\t2", false},
        {"v8, mode 2 without a key", "adjust_targets_v8", "Q\t2\t0\t5\t2", false},
        {"largest key and id", "adjust_targets_v8",
         "Q\t1\t18446744073709551615\t18446744073709551615\t2", false},
        {"replaces a discrete block", "adjust_targets_v8", "Q\t2\t0\t1\t2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = kLegacyLines;
        lines[0] = c.header;
        lines[6] = c.settings;
        if (c.withDiscreteBlock) {
            lines[4] = "S\t1\t1\t1\t1";
            // The Q line must be set before this insertion, which pushes it from index 6 to index
            // 9. The discrete block then stands between the C line and the legacy block, as the
            // changed S line announces.
            lines.insert(lines.begin() + 6, kDiscreteLines.begin(), kDiscreteLines.end());
        }
        const std::optional<AdjustTargetList> read =
            deserializeAdjustTargetsChecked(joinLines(lines));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->targets.size(), 1u);
        // The legacy pills are expected even when a discrete block was read before them, so an
        // active legacy block overrides it.
        const TargetSearchSetup expected{TargetSearchMode::discrete, storedRange(), legacyPills()};
        EXPECT_EQ(read->targets[0].searchSetup, expected);

        // Written again it is an ordinary version-9 discrete part.
        const std::string text = serializeAdjustTargets(*read);
        EXPECT_EQ(text.find("\nQ"), std::string::npos);
        const std::optional<AdjustTargetList> again = deserializeAdjustTargetsChecked(text);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->targets == read->targets);
    }
}

// With mode 0 in the Q line the block adds nothing: the S line's mode and the parts read before
// the block are the whole result. That is checked once without and once with a discrete block.
TEST(AdjustTargetTextLegacy, InactivePillBlockIsReadAndDropped) {
    std::vector<std::string> continuous = kLegacyLines;
    // The S mode has to be 0 here, because dropping the pills leaves no discrete part for mode 1
    // to use.
    continuous[4] = "S\t0\t1\t0\t1";
    continuous[6] = "Q\t0\t0\t5\t2";
    std::optional<AdjustTargetList> read = deserializeAdjustTargetsChecked(joinLines(continuous));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->targets[0].searchSetup,
              (TargetSearchSetup{TargetSearchMode::continuous, storedRange(), std::nullopt}));

    std::vector<std::string> discrete = kLegacyLines;
    discrete[4] = "S\t1\t1\t1\t1";
    discrete[6] = "Q\t0\t0\t5\t2";
    discrete.insert(discrete.begin() + 6, kDiscreteLines.begin(), kDiscreteLines.end());
    read = deserializeAdjustTargetsChecked(joinLines(discrete));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->targets[0].searchSetup,
              (TargetSearchSetup{TargetSearchMode::discrete, storedRange(), discreteBlock()}));

    // The block is still checked in full, key rule included.
    for (const char* settings : {"Q\t0\t0\t5\t3", "Q\t0\t9\t5\t2", "Q\t0\t0\t0\t2"}) {
        SCOPED_TRACE(settings);
        // Each line breaks one rule of an otherwise accepted text: a pill count of 3, a key given
        // with mode 0, and an id of 0.
        continuous[6] = settings;
        EXPECT_FALSE(deserializeAdjustTargetsChecked(joinLines(continuous)));
    }
}

// Each case swaps one line of the valid text. The two pill weights may differ slightly: 5e-13
// passes and 2e-12 does not. Pills that both have a step must differ in it, whatever their
// coordinates. If the second has none, the coordinates decide, and 1e-10 apart is too close while
// 1e-8 is enough.
TEST(AdjustTargetTextLegacy, OneFaultyLineRejectsTheWholeText) {
    const struct {
        const char* what;
        std::size_t line;
        const char* text;
        bool accepted;
    } cases[] = {
        {"valid v8", 0, "adjust_targets_v8", true},
        {"valid v7", 0, "adjust_targets_v7", true},
        {"legacy block in v9", 0, "adjust_targets_v9", false},
        {"legacy flag 2", 4, "S\t1\t1\t0\t2", false},
        {"block present but not announced", 4, "S\t0\t1\t0\t0", false},
        {"block announced but missing", 6, "E", false},
        {"legacy mode 1 under S mode 0", 4, "S\t0\t1\t0\t1", false},
        {"legacy mode 0 leaves mode 1 without pills", 6, "Q\t0\t0\t5\t2", false},
        {"legacy mode 3", 6, "Q\t3\t0\t5\t2", false},
        {"mode 1 without a key", 6, "Q\t1\t0\t5\t2", false},
        {"mode 2 with a key", 6, "Q\t2\t9\t5\t2", false},
        {"negative key", 6, "Q\t1\t-1\t5\t2", false},
        {"key beyond 64 bits", 6, "Q\t1\t18446744073709551616\t5\t2", false},
        {"legacy id 0", 6, "Q\t1\t77\t0\t2", false},
        {"pill count 1", 6, "Q\t1\t77\t5\t1", false},
        {"pill count 3", 6, "Q\t1\t77\t5\t3", false},
        {"Q line with 4 fields", 6, "Q\t1\t77\t5", false},
        {"current coordinate 1.5", 7, "W\t0\t1.5\t0\tsine", false},
        {"W line with 4 fields", 7, "W\t0\t0\t0", false},
        {"pill with a suggested field", 9, "R\tpill-b\t1\t1\t2\tsaw\t0.5\t0", false},
        {"empty pill id", 9, "R\t\t1\t1\t2\tsaw\t0.5", false},
        {"pill coordinate 1.5", 9, "R\tpill-b\t1\t1.5\t2\tsaw\t0.5", false},
        {"pill weight 0", 9, "R\tpill-b\t1\t1\t2\tsaw\t0", false},
        {"weights 2e-12 apart", 9, "R\tpill-b\t1\t1\t2\tsaw\t0.500000000002", false},
        {"weights 5e-13 apart", 9, "R\tpill-b\t1\t1\t2\tsaw\t0.5000000000005", true},
        {"equal coordinates", 9, "R\tpill-b\t1\t0\t\tsaw\t0.5", false},
        {"coordinates within 1e-9", 9, "R\tpill-b\t1\t1e-10\t\tsaw\t0.5", false},
        {"coordinates 1e-8 apart", 9, "R\tpill-b\t1\t1e-8\t\tsaw\t0.5", true},
        {"equal step identities", 9, "R\tpill-b\t1\t1\t0\tsaw\t0.5", false},
        {"distinct steps at one coordinate", 9, "R\tpill-b\t1\t0\t2\tsaw\t0.5", true},
        {"W where an R belongs", 9, "W\t1\t1\t2\tsaw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = kLegacyLines;
        lines[c.line] = c.text;
        // Only acceptance is compared here; the content of accepted blocks is covered by the tests
        // above.
        EXPECT_EQ(deserializeAdjustTargetsChecked(joinLines(lines)).has_value(), c.accepted);
    }
}

} // namespace
} // namespace tonvik
