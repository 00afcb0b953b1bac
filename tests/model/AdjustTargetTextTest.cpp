/*
 * Checks that a target list written as text reads back equal, that the text has an exact form, and
 * that a text with a faulty line is refused as a whole. Builder functions make lists with awkward
 * content, which go through the writer and the strict reader and are compared after asStored
 * removes what the text does not keep. Other tests start from kValidLines, change single lines and
 * read the result. Several of them address those lines by index, so adding or removing an entry
 * there shifts their edits.
 */
#include "model/AdjustTargetText.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::joinLines;

using fixture::fxIdentity;
using fixture::sendIdentity;
using fixture::trackIdentity;

// The ends of the integer types used for step identities (64 bits) and for slots and parameter
// indexes (32 bits), so the round trip shows that no field is narrowed or loses its sign.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Every value carries a distance coordinate, which the text must drop.
ResolvedTargetValue at(double value, double coordinate, std::optional<std::int64_t> step = {},
                       std::string label = "") {
    // A coordinate of 0.5 gets the distance -30. Since the distance is never empty here, a
    // comparison that forgets to clear it fails.
    return {value, coordinate, step, std::move(label), coordinate * -60.0};
}

CapturedTarget target(TargetIdentity identity, std::optional<TargetSearchSetup> setup,
                      std::string trackName = "Track", std::string controlName = "Control") {
    CapturedTarget t;
    // The id has to be computed before the next line moves the identity away.
    t.stableId = stableTargetId(identity);
    t.identity = std::move(identity);
    t.trackName = std::move(trackName);
    t.controlName = std::move(controlName);
    // Built from the members, since the two name parameters have already been moved from.
    t.controlDetail = t.trackName + " / " + t.controlName;
    t.searchSetup = std::move(setup);
    return t;
}

ContinuousSearchSetup range(double lo, double hi, double center) {
    // Values are ten times their coordinates, so range(0.25, 0.75, 0.5) has the values 2.5, 7.5
    // and 5. Swapping a value with its coordinate would show, except at 0.
    return {at(lo * 10, lo, {}, "lo"), at(hi * 10, hi, {}, "hi"), at(center * 10, center, {}, "c")};
}

DiscreteSearchSetup pills(std::vector<DiscreteValuePill> list, ResolvedTargetValue current) {
    return {std::move(list), std::move(current)};
}

TargetSearchSetup continuousOnly(double lo, double hi, double center) {
    return {TargetSearchMode::continuous, range(lo, hi, center), std::nullopt};
}

TargetSearchSetup discreteOnly(DiscreteSearchSetup discrete) {
    // Leaves out the continuous part, which is valid only because the active mode is the discrete
    // one.
    return {TargetSearchMode::discrete, std::nullopt, std::move(discrete)};
}

// Having both parts lets either mode be active and shows that the inactive part is stored as well.
// The steps 3 and -3 cover both signs, and a weight of 0 is allowed because the other pill has a
// positive one.
TargetSearchSetup bothParts(TargetSearchMode mode) {
    return {mode, range(0.25, 0.75, 0.5),
            pills({{"pill-1", at(1, 0, 3, "one"), 1.0, true},
                   {"pill-2", at(2, 1, -3, "two"), 0.0, false}},
                  at(1, 0, 3, "one"))};
}

void clearDistances(ResolvedTargetValue& value) {
    value.distanceCoordinate.reset();
}

// The list as the reader gives it back: distance coordinates are not stored.
AdjustTargetList asStored(AdjustTargetList list) {
    // Works on a copy, so the caller's list keeps its distances and can still be given to the
    // writer. A resolved value added to a search setup needs clearing here too, or the round trip
    // would compare unequal.
    for (CapturedTarget& t : list.targets) {
        if (!t.searchSetup) {
            continue;
        }
        if (t.searchSetup->continuous) {
            clearDistances(t.searchSetup->continuous->minimum);
            clearDistances(t.searchSetup->continuous->maximum);
            clearDistances(t.searchSetup->continuous->center);
        }
        if (t.searchSetup->discrete) {
            clearDistances(t.searchSetup->discrete->current);
            for (DiscreteValuePill& pill : t.searchSetup->discrete->pills) {
                clearDistances(pill.value);
            }
        }
    }
    return list;
}

// Holds one target for each of the eight kinds, with setups that are continuous, discrete, both or
// absent. The track volume target has its center at 0.95, above its maximum of 0.9, which the text
// format allows.
AdjustTargetList everyKind() {
    AdjustTargetList list;
    list.targets = {
        target(fxIdentity(TargetKind::fxParameter, "{T1}", "{F1}", 0, 4),
               bothParts(TargetSearchMode::continuous)),
        target(trackIdentity(TargetKind::trackVolume, "{T1}"), continuousOnly(0.1, 0.9, 0.95)),
        target(trackIdentity(TargetKind::trackPan, "{T2}"), bothParts(TargetSearchMode::discrete)),
        target(trackIdentity(TargetKind::trackPhaseInvert, "{T2}"),
               discreteOnly(pills({{"pill-1", at(0, 0, 0, "Normal"), 1, false},
                                   {"pill-2", at(1, 1, 1, "Inverted"), 1, true}},
                                  at(0, 0, 0, "Normal")))),
        target(sendIdentity(TargetKind::sendVolume, "{T1}", "{T3}", 0),
               continuousOnly(0.5, 0.5, 0.5)),
        target(sendIdentity(TargetKind::sendPan, "{T1}", "{T3}", 0), std::nullopt),
        target(sendIdentity(TargetKind::sendPhaseInvert, "{T2}", "{T3}", 2),
               bothParts(TargetSearchMode::discrete)),
        target(fxIdentity(TargetKind::fxWet, "{T1}", "{F1}", -1, -1), continuousOnly(0, 1, 1)),
    };
    // The indexes refer to the rows listed above. Row 3 is only taken out of participation while
    // row 5 is hidden as well, so a mix-up of the two flags would be noticed.
    list.targets[1].automationPolicy = AutomationTargetPolicy::writeListenWindow;
    list.targets[2].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    list.targets[3].participates = false;
    list.targets[5].hidden = true;
    list.targets[5].participates = false;
    // A stored list may hold an id twice; the text keeps both rows.
    list.targets.push_back(list.targets[0]);
    return list;
}

// Covers addresses with missing GUIDs, slots at both ends of 32 bits and the two special FX
// chains. The ranges are edge cases as well: one has equal ends at 0, and the last has its center
// at 0, below its minimum of 0.2.
AdjustTargetList emptyAndNegativeAddresses() {
    AdjustTargetList list;
    list.rangeFollowsCenter = true;
    list.targets = {
        target(fxIdentity(TargetKind::fxParameter, "", "", -1, -1), continuousOnly(0, 0, 0)),
        target(fxIdentity(TargetKind::fxParameter, "{T1}", "", kInt32Min, kInt32Max, kInputFxChain),
               std::nullopt),
        target(fxIdentity(TargetKind::fxWet, "", "{F9}", kInt32Max, -1, kMonitoringFxChain),
               std::nullopt),
        target(trackIdentity(TargetKind::trackVolume, ""), continuousOnly(0, 1, 0.5)),
        target(sendIdentity(TargetKind::sendVolume, "", "", -1), std::nullopt),
        target(sendIdentity(TargetKind::sendPan, "{T1}", "", kInt32Min),
               continuousOnly(0.2, 0.3, 0)),
    };
    return list;
}

// Puts TABs, line feeds and backslashes into GUIDs, names, ids and labels, the characters that
// would otherwise split a field or a line. The current label is a backslash followed by the letter
// t, which a reader that unescapes twice would turn into a TAB.
AdjustTargetList escapedTexts() {
    CapturedTarget t =
        target(fxIdentity(TargetKind::fxParameter, "{A\tB}", "{F\\}", 1, 2),
               discreteOnly(pills({{"pill\t1\n", at(0.5, 0.5, {}, "a\tb\nc\\d"), 2, false},
                                   {"\\", at(-1, 0.25, {}, "ends\\"), 1, true}},
                                  at(0.5, 0.5, {}, "\\t is not a tab"))),
               "Müller\\", "Gain\r");
    // Replaces the computed id, so the reader has to give back a custom one with all three escaped
    // characters in it.
    t.stableId = "custom\tid\n\\";
    t.controlDetail = "\n";
    AdjustTargetList list;
    list.targets = {t};
    // Adds a continuous part to a setup that stays in discrete mode. The center label is two
    // backslashes, which are stored as four.
    list.targets[0].searchSetup->continuous =
        ContinuousSearchSetup{at(1, 0, {}, "\t"), at(2, 1, {}, "\n"), at(3, 0.5, {}, "\\\\")};
    return list;
}

// The steps reach both ends of 64 bits, and one pill has no step, which must not read back as step
// 0. Coordinates are out of order at the end, 1 before 0.75, so the pills must keep their list
// order.
AdjustTargetList stepsAndFlags() {
    AdjustTargetList list;
    list.rangeFollowsCenter = true;
    DiscreteSearchSetup steps = pills({{"pill-1", at(-5, 0, kInt64Min, "min"), 0.5, true},
                                       {"pill-2", at(0, 0.25, -1, "minus one"), 0, true},
                                       {"pill-3", at(1e300, 0.5, 0, "zero"), 1e-300, false},
                                       {"pill-4", at(-1e-300, 1, kInt64Max, "max"), 3, false},
                                       {"pill-5", at(7, 0.75, {}, "no step"), 1, true}},
                                      at(0, 0.25, -1, "minus one"));
    list.targets = {target(trackIdentity(TargetKind::trackPan, "{P}"), discreteOnly(steps)),
                    target(trackIdentity(TargetKind::trackPan, "{Q}"), discreteOnly(steps))};
    // The second target shares the pills but gains a continuous part and changed flags, so a state
    // carried over from one target to the next would show.
    list.targets[1].searchSetup->continuous = range(0, 1, 0.5);
    list.targets[1].participates = false;
    list.targets[1].hidden = true;
    list.targets[1].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    return list;
}

// Compares twice: the list that was read with the list that was written, and the text written from
// each.
TEST(AdjustTargetText, WhatTheWriterWritesReadsBackEqual) {
    AdjustTargetList emptyFollowing;
    emptyFollowing.rangeFollowsCenter = true;
    const struct {
        const char* name;
        AdjustTargetList list;
    } cases[] = {
        {"every kind and mode", everyKind()},
        {"empty GUIDs and negative slots", emptyAndNegativeAddresses()},
        {"escaped texts", escapedTexts()},
        {"step identities and flags", stepsAndFlags()},
        {"empty list", AdjustTargetList{}},
        {"empty list following center", emptyFollowing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = serializeAdjustTargets(c.list);
        const std::optional<AdjustTargetList> read = deserializeAdjustTargetsChecked(text);
        ASSERT_TRUE(read);
        // The distances are cleared only for the comparison. The writer was given the list with
        // them, so the equal texts below also show that distances have no influence on what is
        // written.
        const AdjustTargetList expected = asStored(c.list);
        EXPECT_EQ(read->rangeFollowsCenter, expected.rangeFollowsCenter);
        EXPECT_TRUE(read->targets == expected.targets);
        EXPECT_EQ(serializeAdjustTargets(*read), text);
    }
}

TEST(AdjustTargetText, EmptyListIsTheHeaderAndTheFlagLine) {
    for (const bool follows : {false, true}) {
        AdjustTargetList list;
        list.rangeFollowsCenter = follows;
        const std::string text = serializeAdjustTargets(list);
        // Even an empty list has the flag line, and its last line also ends in a line feed.
        EXPECT_EQ(text, follows ? "adjust_targets_v9\nA\t1\n" : "adjust_targets_v9\nA\t0\n");
        const std::optional<AdjustTargetList> read = deserializeAdjustTargetsChecked(text);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->targets.empty());
        EXPECT_EQ(read->rangeFollowsCenter, follows);
    }
}

// Pins the text byte by byte, which the round trip cannot do: a change made to both writer and
// reader would still read back equal, but would no longer fit stored texts.
TEST(AdjustTargetText, WritesTheExactText) {
    TargetSearchSetup setup;
    setup.activeMode = TargetSearchMode::discrete;
    setup.continuous = ContinuousSearchSetup{at(0.1, 0.1, {}, "lo"), at(0.9, 0.9, {}, "hi"),
                                             at(0.5, 0.5, {}, "mid")};
    setup.discrete =
        pills({{"pill-1", at(2, 0.25, -4, "A\tB"), 0.5, true}}, at(2, 0.25, -4, "A\tB"));
    CapturedTarget fx =
        target(fxIdentity(TargetKind::fxParameter, "{T1}", "{F1}", 2, 5), setup, "Bass", "Cutoff");
    fx.controlDetail = "EQ / Cutoff";
    fx.automationPolicy = AutomationTargetPolicy::writeListenWindow;
    // This send has no destination GUID, so its computed id ends in "slot=3" instead.
    CapturedTarget send =
        target(sendIdentity(TargetKind::sendPan, "{S}", "", 3), std::nullopt, "Bus\\1", "Send pan");
    send.controlDetail = "To \n Bus";
    send.participates = false;
    send.hidden = true;
    AdjustTargetList list;
    list.rangeFollowsCenter = true;
    list.targets = {fx, send};

    // Address fields that a kind does not use are written as empty texts and -1, so a T line has
    // 15 fields for both kinds. Doubles have up to 17 significant digits: 0.1 becomes
    // 0.10000000000000001, while 0.5 stays short. A target without a setup has "S" with -1 and no
    // C or D line, but still its own E line.
    EXPECT_EQ(
        serializeAdjustTargets(list),
        "adjust_targets_v9\n"
        "A\t1\n"
        "T\t0\t0:{T1}:fx:{F1}:param=5\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t5\t0\t\t\t-1\t1\n"
        "X\t1\t0\n"
        "S\t1\t1\t1\n"
        "C\t0.10000000000000001\t0.10000000000000001\t\tlo\t0.90000000000000002\t"
        "0.90000000000000002\t\thi\t0.5\t0.5\t\tmid\n"
        "D\t1\n"
        "V\t2\t0.25\t-4\tA\\tB\n"
        "P\tpill-1\t2\t0.25\t-4\tA\\tB\t0.5\t1\n"
        "E\n"
        "T\t5\t5:{S}:send:slot=3\tBus\\\\1\tSend pan\tTo \\n Bus\t\t\t-1\t-1\t-1\t{S}\t\t3\t0\n"
        "X\t0\t1\n"
        "S\t-1\n"
        "E\n");
}

// Only TAB, line feed and backslash are escaped; a carriage return stays as it is. The backslash
// must be escaped too, or a raw backslash followed by t could not be told from a TAB.
TEST(AdjustTargetText, EscapesFieldsReversibly) {
    const struct {
        const char* raw;
        const char* escaped;
    } cases[] = {
        {"plain", "plain"},     {"", ""},         {"a\tb\nc\\d", "a\\tb\\nc\\\\d"},
        {"ends\\", "ends\\\\"}, {"\\t", "\\\\t"}, {"cr\r stays", "cr\r stays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(escapeField(c.raw), c.escaped);
        EXPECT_EQ(unescapeField(c.escaped), c.raw);
    }
}

// The reader looks at eight bytes at a time for TABs and backslashes: each escape, and each
// field after one, reads right wherever it falls in those eight, and a line with one field
// too many is refused wherever its extra TAB falls.
TEST(AdjustTargetText, FieldsReadWhereverTheirTabsAndEscapesFall) {
    // Twenty lengths go through all eight positions at least twice, so a special character falls
    // both in the first group of eight and in later ones.
    for (std::size_t offset = 0; offset < 20; ++offset) {
        SCOPED_TRACE(offset);
        const std::string pad(offset, 'x');
        AdjustTargetList list;
        // With an offset of 6 the track name is six x, a backslash and three more x. The padding
        // in the GUID also moves everything after it along the line.
        list.targets = {target(trackIdentity(TargetKind::trackPan, "{T" + pad + "}"),
                               continuousOnly(0.25, 0.75, 0.5), pad + "\\" + pad.substr(offset / 2),
                               pad + "\t")};
        list.targets[0].controlDetail = pad; // a plain field after an escaped one
        list.targets[0].searchSetup->continuous->center.label = "\n" + pad + "\\";
        const std::string text = serializeAdjustTargets(list);
        const std::optional<AdjustTargetList> read = deserializeAdjustTargetsChecked(text);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->targets == asStored(list).targets);

        std::string extraField = text;
        // The first line feed followed by X ends the T line, because line feeds inside fields are
        // written as escapes. The inserted TAB therefore gives that line a sixteenth field.
        extraField.insert(extraField.find("\nX\t"), "\t" + pad);
        EXPECT_FALSE(deserializeAdjustTargetsChecked(extraField));
        if (offset > 0) { // a TAB inside the track name
            std::string extraFieldInside = text;
            // The track name is the first field that starts with x, as the id starts with a digit
            // and the other fields before it are numbers. With an offset of 6 the TAB lands after
            // the third x. With an offset of 0 the padding is empty and there would be no such
            // field to find.
            extraFieldInside.insert(extraFieldInside.find("\tx") + 1 + offset / 2, "\t");
            EXPECT_FALSE(deserializeAdjustTargetsChecked(extraFieldInside));
        }
    }
}

// A backslash before an unknown character is dropped and the character kept, and capital T and N
// are not escapes. Three backslashes at the end read as two: the first pair gives one, and the
// single last one stays.
TEST(AdjustTargetText, UnescapesWhatNoWriterWrites) {
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"ends\\", "ends\\"}, // a lone final backslash stays
        {"\\", "\\"},         {"\\x", "x"}, {"\\T\\N", "TN"}, {"a\\\\\\", "a\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(unescapeField(c.stored), c.read);
    }

    // The same in a stored text: the last field of a line ends in one backslash.
    const std::optional<AdjustTargetList> read =
        deserializeAdjustTargetsChecked("adjust_targets_v9\nA\t0\n"
                                        "T\t1\tid\\q\tT\tC\tD\t{G}\t\t-1\t-1\t-1\t\t\t-1\t0\n"
                                        "X\t1\t0\nS\t1\t0\t1\nD\t1\nV\t0\t0\t\tcur\\\n"
                                        "P\tpill-1\t0\t0\t\t\\p\t1\t0\nE\n");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->targets.size(), 1u);
    // The stored id holds a backslash before q. After unescaping it is not empty, so it is kept
    // and not replaced by the computed one.
    EXPECT_EQ(read->targets[0].stableId, "idq");
    // The backslash is the last character before the line feed. It must not join the two lines or
    // swallow the start of the P line.
    EXPECT_EQ(read->targets[0].searchSetup->discrete->current.label, "cur\\");
    EXPECT_EQ(read->targets[0].searchSetup->discrete->pills[0].value.label, "p");
}

TEST(AdjustTargetText, DoublesReadBackIdentically) {
    // Includes fractions that need all 17 digits, the smallest positive double, both ends of the
    // range and negative zero. A writer with fewer digits would turn 0.30000000000000004 into 0.3.
    const double values[] = {0.1,
                             1.0 / 3.0,
                             -2.0 / 3.0,
                             123456789.123456789,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             -0.0,
                             0.30000000000000004};
    // These numbers serve as coordinate and as weight, so they must lie between 0 and 1 and be
    // above 0: a single pill with weight 0 would be refused. The nextafter call gives the largest
    // double below 1, which must not be rounded up to 1.
    const double coordinates[] = {0.1, 1.0 / 3.0, std::nextafter(1.0, 0.0),
                                  std::numeric_limits<double>::denorm_min(), 0.7};
    for (const double value : values) {
        for (const double coordinate : coordinates) {
            AdjustTargetList list;
            list.targets = {
                target(trackIdentity(TargetKind::trackVolume, "{T}"),
                       discreteOnly(pills({{"pill-1", at(value, coordinate), coordinate, false}},
                                          at(value, coordinate))))};
            const std::optional<AdjustTargetList> read =
                deserializeAdjustTargetsChecked(serializeAdjustTargets(list));
            ASSERT_TRUE(read);
            const DiscreteValuePill& pill = read->targets[0].searchSetup->discrete->pills[0];
            // Bit for bit: -0.0 must stay negative zero.
            EXPECT_EQ(std::memcmp(&pill.value.value, &value, sizeof value), 0) << value;
            // The coordinate and the weight are separate fields of the line that were given the
            // same number, so both are checked bit for bit.
            EXPECT_EQ(std::memcmp(&pill.value.normalizedCoordinate, &coordinate, sizeof coordinate),
                      0);
            EXPECT_EQ(std::memcmp(&pill.weight, &coordinate, sizeof coordinate), 0);
        }
    }
}

// A valid version-9 text, one line per entry, covering every block.
const std::vector<std::string> kValidLines = {
    "adjust_targets_v9",                                                              // 0
    "A\t1",                                                                           // 1
    "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t5\t0\t\t\t-1\t1",              // 2
    "X\t1\t0",                                                                        // 3
    "S\t0\t1\t1",                                                                     // 4
    "C\t0.2\t0.2\t\tlo\t0.8\t0.8\t\thi\t0.5\t0.5\t\tmid",                             // 5
    "D\t2",                                                                           // 6
    "V\t1\t0.5\t-3\tcur",                                                             // 7
    "P\tpill-1\t0\t0\t-3\toff\t1\t0",                                                 // 8
    "P\tpill-2\t1\t1\t7\ton\t0\t1",                                                   // 9
    "E",                                                                              // 10
    "T\t1\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1\t0",         // 11
    "X\t0\t1",                                                                        // 12
    "S\t0\t1\t0",                                                                     // 13
    "C\t-60\t0\t\t-inf dB\t6\t1\t\t+6 dB\t0\t0.5\t\t0 dB",                            // 14
    "E",                                                                              // 15
    "T\t6\t6:{T3}:send:{T4}\tDrums\tPhase\tTo Bus\t\t\t-1\t-1\t-1\t{T3}\t{T4}\t0\t2", // 16
    "X\t1\t0",                                                                        // 17
    "S\t1\t0\t1",                                                                     // 18
    "D\t1",                                                                           // 19
    "V\t0\t0\t\toff",                                                                 // 20
    "P\tpill-1\t1\t1\t\ton\t2.5\t0",                                                  // 21
    "E",                                                                              // 22
    "T\t7\t\tBass\tWet\tEQ / Wet\t{T1}\t{F1}\t-1\t-1\t0\t\t\t-1\t0",                  // 23
    "X\t1\t0",                                                                        // 24
    "S\t-1",                                                                          // 25
    "E",                                                                              // 26
};

// The same text in an older version: S lines gain the legacy flag (off), and version-7 pills
// lose the suggested field.
std::vector<std::string> validLines(int version) {
    // Changes lines but adds and removes none, so an index into kValidLines means the same line in
    // every version.
    std::vector<std::string> lines = kValidLines;
    if (version == 9) {
        return lines;
    }
    // Any version other than 8 and 9 is treated as 7.
    lines[0] = version == 8 ? "adjust_targets_v8" : "adjust_targets_v7";
    for (std::string& line : lines) {
        // "S" with 0, 1, 1 gains a fourth value of 0. The line for a missing setup holds only -1
        // and takes no legacy flag in the older versions.
        if (line.starts_with("S\t") && line != "S\t-1") {
            line += "\t0";
        }
        if (version == 7 && line.starts_with("P\t")) {
            // Cuts from the last TAB onwards, which removes the suggested field together with its
            // separator.
            line.erase(line.rfind('\t'));
        }
    }
    return lines;
}

// With remove the text of the case is ignored. With insertBefore the index may equal the number of
// lines, which appends the text at the end.
enum class Edit { replace, remove, insertBefore };

// Each case makes one edit to a valid text. The valid texts of all three versions come first, so a
// later refusal is due to the edit and not to the text it starts from.
TEST(AdjustTargetText, OneFaultyLineRejectsTheWholeText) {
    // One past the last index: removing at end - 1 drops the final E, and inserting at end adds a
    // line after it.
    const std::size_t end = kValidLines.size();
    // Several limits are tested from both sides. Policy and location accept 2 and refuse 3, and a
    // step accepts -2^63 but refuses 2^63, since a signed 64-bit number ends at 2^63 - 1. The D
    // counts include very large ones, which have to be refused although the text has only two
    // pills.
    const struct {
        const char* what;
        int version;
        Edit edit;
        std::size_t line;
        // A number must fill its field in plain decimal form. "-6e1" and "6E0" pass as doubles,
        // while "+6", "0x6p0", "inf" and a kind with a leading space do not. Address fields that
        // the kind does not use are not parsed at all, so "x" is accepted there.
        std::string text;
        // Some odd texts are accepted on purpose: a center outside its range, two pills with the
        // same id, and blank lines between targets or at the end. A blank line inside a target is
        // refused, and so is a line holding only a carriage return.
        bool accepted;
    } cases[] = {
        {"valid v9", 9, Edit::replace, 0, "adjust_targets_v9", true},
        {"valid v8", 8, Edit::replace, 0, "adjust_targets_v8", true},
        {"valid v7", 7, Edit::replace, 0, "adjust_targets_v7", true},
        {"unknown version", 9, Edit::replace, 0, "adjust_targets_v6", false},
        {"version 10", 9, Edit::replace, 0, "adjust_targets_v10", false},
        {"CR after header", 9, Edit::replace, 0, "adjust_targets_v9\r", false},
        {"range flag 2", 9, Edit::replace, 1, "A\t2", false},
        {"range flag missing", 9, Edit::replace, 1, "A", false},
        {"range line with 3 fields", 9, Edit::replace, 1, "A\t1\t0", false},
        {"kind 8", 9, Edit::replace, 11,
         "T\t8\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1\t0", false},
        {"kind -1", 9, Edit::replace, 11,
         "T\t-1\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1\t0", false},
        {"kind with plus sign", 9, Edit::replace, 11,
         "T\t+1\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1\t0", false},
        {"kind with leading space", 9, Edit::replace, 11,
         "T\t 1\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1\t0", false},
        {"kind 0 read as wet", 9, Edit::replace, 2,
         "T\t7\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t5\t0\t\t\t-1\t1", true},
        {"target line with 14 fields", 9, Edit::replace, 11,
         "T\t1\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1", false},
        {"target line with 16 fields", 9, Edit::replace, 11,
         "T\t1\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1\t0\t", false},
        {"policy 3", 9, Edit::replace, 2,
         "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t5\t0\t\t\t-1\t3", false},
        {"policy 2", 9, Edit::replace, 2,
         "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t5\t0\t\t\t-1\t2", true},
        {"location 3", 9, Edit::replace, 2,
         "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t5\t3\t\t\t-1\t1", false},
        {"location -1", 9, Edit::replace, 23,
         "T\t7\t\tBass\tWet\tEQ / Wet\t{T1}\t{F1}\t-1\t-1\t-1\t\t\t-1\t0", false},
        {"location 2", 9, Edit::replace, 2,
         "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t5\t2\t\t\t-1\t1", true},
        {"fractional FX slot", 9, Edit::replace, 2,
         "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2.0\t5\t0\t\t\t-1\t1", false},
        {"FX slot beyond 32 bits", 9, Edit::replace, 2,
         "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2147483648\t5\t0\t\t\t-1\t1", false},
        {"empty parameter index", 9, Edit::replace, 2,
         "T\t0\t\tBass\tCutoff\tEQ / Cutoff\t{T1}\t{F1}\t2\t\t0\t\t\t-1\t1", false},
        {"track kind ignores the other address fields", 9, Edit::replace, 11,
         "T\t1\t1:{T2}\tVox\tVolume\tTrack volume\t{T2}\tx\tx\tx\tx\tx\tx\tx\t0", true},
        {"send kind ignores the FX fields", 9, Edit::replace, 16,
         "T\t6\t6:{T3}:send:{T4}\tDrums\tPhase\tTo Bus\tx\tx\tx\tx\tx\t{T3}\t{T4}\t0\t2", true},
        {"send slot not a number", 9, Edit::replace, 16,
         "T\t6\t6:{T3}:send:{T4}\tDrums\tPhase\tTo Bus\t\t\t-1\t-1\t-1\t{T3}\t{T4}\tx\t2", false},
        {"X value 2", 9, Edit::replace, 3, "X\t1\t2", false},
        {"X line with 2 fields", 9, Edit::replace, 3, "X\t1", false},
        {"mode 2", 9, Edit::replace, 4, "S\t2\t1\t1", false},
        {"presence flag 2", 9, Edit::replace, 4, "S\t0\t2\t1", false},
        {"mode 1 with both parts", 9, Edit::replace, 4, "S\t1\t1\t1", true},
        {"mode 1 without discrete part", 9, Edit::replace, 13, "S\t1\t1\t0", false},
        {"mode 0 without continuous part", 9, Edit::replace, 18, "S\t0\t0\t1", false},
        {"v9 S line with 5 fields", 9, Edit::replace, 4, "S\t0\t1\t1\t0", false},
        {"v8 S line with 4 fields", 8, Edit::replace, 4, "S\t0\t1\t1", false},
        {"v7 S line with 4 fields", 7, Edit::replace, 4, "S\t0\t1\t1", false},
        {"S -2", 9, Edit::replace, 25, "S\t-2", false},
        {"no setup but a C line follows", 9, Edit::replace, 13, "S\t-1", false},
        {"min coordinate above max", 9, Edit::replace, 5,
         "C\t0.8\t0.8\t\tlo\t0.2\t0.2\t\thi\t0.5\t0.5\t\tmid", false},
        {"center outside the range", 9, Edit::replace, 5,
         "C\t0.2\t0.2\t\tlo\t0.8\t0.8\t\thi\t0.9\t0.9\t\tmid", true},
        {"center coordinate 1.5", 9, Edit::replace, 5,
         "C\t0.2\t0.2\t\tlo\t0.8\t0.8\t\thi\t0.5\t1.5\t\tmid", false},
        {"C line with 12 fields", 9, Edit::replace, 5,
         "C\t0.2\t0.2\t\tlo\t0.8\t0.8\t\thi\t0.5\t0.5\t", false},
        {"value nan", 9, Edit::replace, 14, "C\tnan\t0\t\tlo\t6\t1\t\thi\t0\t0.5\t\tc", false},
        {"value inf", 9, Edit::replace, 14, "C\t-inf\t0\t\tlo\t6\t1\t\thi\t0\t0.5\t\tc", false},
        {"value overflowing a double", 9, Edit::replace, 14,
         "C\t-1e400\t0\t\tlo\t6\t1\t\thi\t0\t0.5\t\tc", false},
        {"value with plus sign", 9, Edit::replace, 14, "C\t-60\t0\t\tlo\t+6\t1\t\thi\t0\t0.5\t\tc",
         false},
        {"hexadecimal value", 9, Edit::replace, 14, "C\t-60\t0\t\tlo\t0x6p0\t1\t\thi\t0\t0.5\t\tc",
         false},
        {"value in exponent form", 9, Edit::replace, 14,
         "C\t-6e1\t0\t\tlo\t6E0\t1\t\thi\t0\t5e-1\t\tc", true},
        {"D count 0", 9, Edit::replace, 19, "D\t0", false},
        {"D count negative", 9, Edit::replace, 19, "D\t-1", false},
        {"D count above the pills", 9, Edit::replace, 6, "D\t3", false},
        {"D count below the pills", 9, Edit::replace, 6, "D\t1", false},
        {"huge D count", 9, Edit::replace, 6, "D\t100000000", false},
        {"largest D count", 9, Edit::replace, 6, "D\t18446744073709551615", false},
        {"D count beyond 64 bits", 9, Edit::replace, 6, "D\t18446744073709551616", false},
        {"current coordinate 1.5", 9, Edit::replace, 7, "V\t1\t1.5\t-3\tcur", false},
        {"V line with 4 fields", 9, Edit::replace, 7, "V\t1\t0.5\t-3", false},
        {"pill coordinate 1.5", 9, Edit::replace, 8, "P\tpill-1\t0\t1.5\t-3\toff\t1\t0", false},
        {"pill coordinate below 0", 9, Edit::replace, 8, "P\tpill-1\t0\t-0.5\t-3\toff\t1\t0",
         false},
        {"negative weight", 9, Edit::replace, 8, "P\tpill-1\t0\t0\t-3\toff\t-1\t0", false},
        {"infinite weight", 9, Edit::replace, 8, "P\tpill-1\t0\t0\t-3\toff\tinf\t0", false},
        {"all weights 0", 9, Edit::replace, 21, "P\tpill-1\t1\t1\t\ton\t0\t0", false},
        {"empty pill id", 9, Edit::replace, 8, "P\t\t0\t0\t-3\toff\t1\t0", false},
        {"duplicate pill ids", 9, Edit::replace, 9, "P\tpill-1\t1\t1\t7\ton\t0\t1", true},
        {"suggested 2", 9, Edit::replace, 8, "P\tpill-1\t0\t0\t-3\toff\t1\t2", false},
        {"suggested 00", 9, Edit::replace, 8, "P\tpill-1\t0\t0\t-3\toff\t1\t00", false},
        {"v9 P line with 7 fields", 9, Edit::replace, 21, "P\tpill-1\t1\t1\t\ton\t2.5", false},
        {"v8 P line with 7 fields", 8, Edit::replace, 21, "P\tpill-1\t1\t1\t\ton\t2.5", false},
        {"v7 P line with 8 fields", 7, Edit::replace, 21, "P\tpill-1\t1\t1\t\ton\t2.5\t0", false},
        {"fractional step identity", 9, Edit::replace, 8, "P\tpill-1\t0\t0\t-3.5\toff\t1\t0",
         false},
        {"step identity 2^63", 9, Edit::replace, 8,
         "P\tpill-1\t0\t0\t9223372036854775808\toff\t1\t0", false},
        {"step identity -2^63", 9, Edit::replace, 8,
         "P\tpill-1\t0\t0\t-9223372036854775808\toff\t1\t0", true},
        {"missing E", 9, Edit::remove, 10, "", false},
        {"missing last E", 9, Edit::remove, end - 1, "", false},
        {"E with a field", 9, Edit::replace, 15, "E\t", false},
        {"CR after E", 9, Edit::replace, 26, "E\r", false},
        {"CR after a flag", 9, Edit::replace, 3, "X\t1\t0\r", false},
        {"trailing garbage line", 9, Edit::insertBefore, end, "garbage", false},
        {"trailing blank line", 9, Edit::insertBefore, end, "", true},
        {"blank line between targets", 9, Edit::insertBefore, 11, "", true},
        {"blank line inside a target", 9, Edit::insertBefore, 4, "", false},
        {"CR line between targets", 9, Edit::insertBefore, 11, "\r", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy, so edits do not add up.
        std::vector<std::string> lines = validLines(c.version);
        switch (c.edit) {
        case Edit::replace:
            lines[c.line] = c.text;
            break;
        case Edit::remove:
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(c.line));
            break;
        case Edit::insertBefore:
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(c.line), c.text);
            break;
        }
        const std::string text = joinLines(lines);
        const std::optional<AdjustTargetList> read = deserializeAdjustTargetsChecked(text);
        EXPECT_EQ(read.has_value(), c.accepted);
        // The same text goes through the lenient reader, which returns a list in either case. It
        // must agree with the strict reader on what is acceptable.
        const AdjustTargetList lenient = deserializeAdjustTargets(text);
        if (c.accepted) {
            // No accepted edit adds or removes a target, so all four are expected each time.
            EXPECT_EQ(lenient.targets.size(), 4u);
            EXPECT_TRUE(lenient.rangeFollowsCenter);
        } else {
            // Never a half list, and the flag of a rejected text is not taken either.
            EXPECT_TRUE(lenient.targets.empty());
            // The valid text sets the flag in its second line, before the lines that most faulty
            // cases change. Finding it false shows that nothing read before the fault is kept.
            EXPECT_FALSE(lenient.rangeFollowsCenter);
        }
    }
}

TEST(AdjustTargetText, OlderVersionsReadAsTheSameList) {
    const std::optional<AdjustTargetList> v9 =
        deserializeAdjustTargetsChecked(joinLines(validLines(9)));
    const std::optional<AdjustTargetList> v8 =
        deserializeAdjustTargetsChecked(joinLines(validLines(8)));
    const std::optional<AdjustTargetList> v7 =
        deserializeAdjustTargetsChecked(joinLines(validLines(7)));
    ASSERT_TRUE(v9 && v8 && v7);
    EXPECT_TRUE(v8->targets == v9->targets);
    const std::vector<DiscreteValuePill>& v9Pills = v9->targets[0].searchSetup->discrete->pills;
    ASSERT_EQ(v9Pills.size(), 2u);
    // Makes sure version 9 does have a suggested pill; otherwise the comparison for version 7
    // would hold without proving anything.
    EXPECT_TRUE(v9Pills[1].suggested);
    // Version 7 has no suggested field: every pill reads as not suggested.
    AdjustTargetList withoutSuggestions = *v9;
    // This is the only pill with its suggested field set to 1, so clearing it alone gives the list
    // that version 7 can express.
    withoutSuggestions.targets[0].searchSetup->discrete->pills[1].suggested = false;
    EXPECT_TRUE(v7->targets == withoutSuggestions.targets);
}

// Checks the fields against fixed values, because a reader and a writer that swap two fields in
// the same way would still pass a round trip.
TEST(AdjustTargetText, ReadsTheValidTextAsWritten) {
    const std::optional<AdjustTargetList> read =
        deserializeAdjustTargetsChecked(joinLines(kValidLines));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->targets.size(), 4u);
    const CapturedTarget& fx = read->targets[0];
    EXPECT_EQ(fx.identity, fxIdentity(TargetKind::fxParameter, "{T1}", "{F1}", 2, 5));
    EXPECT_EQ(fx.automationPolicy, AutomationTargetPolicy::writeListenWindow);
    ASSERT_TRUE(fx.searchSetup && fx.searchSetup->continuous && fx.searchSetup->discrete);
    EXPECT_EQ(fx.searchSetup->discrete->current,
              (ResolvedTargetValue{1, 0.5, -3, "cur", std::nullopt}));
    EXPECT_EQ(fx.searchSetup->discrete->pills[1],
              (DiscreteValuePill{"pill-2", {1, 1, 7, "on", std::nullopt}, 0, true}));
    const CapturedTarget& volume = read->targets[1];
    EXPECT_EQ(volume.identity, trackIdentity(TargetKind::trackVolume, "{T2}"));
    // The X line holds 0 and 1 here: participation comes first and the hidden flag second.
    EXPECT_FALSE(volume.participates);
    EXPECT_TRUE(volume.hidden);
    EXPECT_EQ(volume.searchSetup->continuous->minimum.label, "-inf dB");
    EXPECT_FALSE(volume.searchSetup->discrete);
    EXPECT_EQ(read->targets[2].identity,
              sendIdentity(TargetKind::sendPhaseInvert, "{T3}", "{T4}", 0));
    EXPECT_EQ(read->targets[2].automationPolicy, AutomationTargetPolicy::replaceAutomation);
    // The last target has -1 in its S line, which means no setup at all and not an empty one.
    EXPECT_FALSE(read->targets[3].searchSetup);
}

TEST(AdjustTargetText, EmptyStableIdsBecomeTheComputedOnesAndDuplicatesStay) {
    std::vector<std::string> lines = kValidLines;
    // The send block once more, under the same id.
    lines.insert(lines.end(), kValidLines.begin() + 16, kValidLines.begin() + 23);
    const std::optional<AdjustTargetList> read = deserializeAdjustTargetsChecked(joinLines(lines));
    ASSERT_TRUE(read);
    std::vector<std::string> ids;
    for (const CapturedTarget& t : read->targets) {
        ids.push_back(t.stableId);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"0:{T1}:fx:{F1}:param=5", "1:{T2}", "6:{T3}:send:{T4}",
                                             "7:{T1}:fx:{F1}:control=:wet", "6:{T3}:send:{T4}"}));
}

TEST(AdjustTargetText, KeepsAStoredIdThatIsNotTheComputedOne) {
    std::vector<std::string> lines = kValidLines;
    // The address still computes to "1:{T2}", so the check below tells a kept id from a recomputed
    // one.
    lines[11] = "T\t1\told-key\tVox\tVolume\tTrack volume\t{T2}\t\t-1\t-1\t-1\t\t\t-1\t0";
    const std::optional<AdjustTargetList> read = deserializeAdjustTargetsChecked(joinLines(lines));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->targets[1].stableId, "old-key");
}

// A carriage return is ordinary content and not part of a line end, so a text with CR LF is
// refused at its header. The final line feed may be missing. The header alone is not an empty
// list, since the A line is required.
TEST(AdjustTargetText, LinesSplitAtLineFeedsOnly) {
    const std::string valid = joinLines(kValidLines);
    std::string crlf;
    for (const std::string& line : kValidLines) {
        crlf += line + "\r\n";
    }
    const struct {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"the valid text", valid, true},
        {"last line without its line feed", valid.substr(0, valid.size() - 1), true},
        {"CR LF line ends", crlf, false},
        {"empty text", "", false},
        {"header only", "adjust_targets_v9\n", false},
        {"header without the A line but a target",
         "adjust_targets_v9\n" + joinLines(std::vector<std::string>(kValidLines.begin() + 11,
                                                                    kValidLines.begin() + 16)),
         false},
        {"text cut inside a target", valid.substr(0, valid.find("D\t2")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cut text ends after a complete C line, so every remaining line is well formed. It is
        // refused because the target never reaches its E line.
        EXPECT_EQ(deserializeAdjustTargetsChecked(c.text).has_value(), c.accepted);
    }
}

} // namespace
} // namespace tonvik
