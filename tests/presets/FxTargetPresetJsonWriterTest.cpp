/*
 * Pins the exact text the preset writer produces and proves that the reader turns it back into an
 * equal preset. One full sample text is the reference for the whole layout; the version 6
 * expectation is derived from it by replacing text, and the tests for absent parts, escapes and
 * numbers look for fragments in the output. The last test sends presets through a shared helper
 * that validates, writes, reads and writes again, so a preset used there must pass validation
 * first.
 */
#include "presets/FxTargetPresetJson.h"
#include "tests/presets/PresetFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tonvik {
namespace {

using fixture::expectSamePreset;
using fixture::legacySamplePreset;
using fixture::samplePreset;

// Must match the sample preset from the fixtures byte for byte, including key order, indentation,
// and the newline after the last brace. The doubles stand in their 17-digit form, so 0.1 appears
// as 0.10000000000000001. The wet member has no parameter_ident key, while the parameter member
// has one.
constexpr std::string_view kSampleText = R"json({
  "schema": "tonvik.fx-target-preset",
  "version": 8,
  "name": "Vocal air",
  "plugin": {
    "fx_ident": "VST3: EQ Pro (Maker)",
    "display_name": "EQ Pro",
    "vendor": "Maker",
    "product_name": "EQ Pro Suite"
  },
  "processor_state": {"kind": "vst_chunk", "base64": "QUJD"},
  "reaeq_band_types": ["high_pass", "band", "low_pass"],
  "members": [
    {
      "kind": "parameter",
      "parameter_ident": "3:gain",
      "parameter_name": "Gain",
      "search": {
        "active_mode": "continuous",
        "continuous": {"minimum": 0.25, "maximum": 0.75, "center": 0.5},
        "discrete": {
          "current": {"value": 0.10000000000000001, "formatted_label": "-12 dB"},
          "pills": [
            {"value": 0.10000000000000001, "weight": 1, "formatted_label": "-12 dB"},
            {"value": 0.90000000000000002, "weight": 0, "formatted_label": "+12 dB"}
          ]
        }
      }
    },
    {
      "kind": "wet",
      "parameter_name": "Wet",
      "search": {
        "active_mode": "discrete",
        "continuous": null,
        "discrete": {
          "current": {"value": 1, "formatted_label": "100%"},
          "pills": [
            {"value": 0.29999999999999999, "weight": 2.5, "formatted_label": "30%"},
            {"value": 1, "weight": 1, "formatted_label": "100%"}
          ]
        }
      }
    }
  ]
}
)json";

// Returns the text unchanged when the pattern does not occur, without reporting it. The pattern
// must not be empty: it would match at every position and the loop would not end.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continues behind the inserted text, so a replacement that contains the pattern is not
        // replaced again.
        at += to.size();
    }
    return text;
}

TEST(FxTargetPresetJsonWriter, WritesTheFixedLayout) {
    EXPECT_EQ(serializeFxTargetPresetJson(samplePreset()), kSampleText);
}

// Version 6 has no processor state key and closes every search object with a null Probe.
TEST(FxTargetPresetJsonWriter, WritesVersionSixWithTheLegacyProbeKey) {
    // Starting from the version 8 text means that every byte outside the three replacements must
    // be the same in both versions.
    std::string expected =
        replacedAll(std::string(kSampleText), "\"version\": 8", "\"version\": 6");
    // The pattern includes the newline, so the whole line goes and no blank line stays behind.
    expected = replacedAll(expected,
                           "  \"processor_state\": {\"kind\": \"vst_chunk\", \"base64\": "
                           "\"QUJD\"},\n",
                           "");
    // The three closing lines, with their exact indentation, occur once at the end of each
    // member's search object, so both members get the key. The discrete object's brace gains a
    // comma because another key now follows it.
    expected = replacedAll(expected, "          ]\n        }\n      }\n",
                           "          ]\n        },\n        \"probe\": null\n      }\n");
    EXPECT_EQ(serializeFxTargetPresetJson(legacySamplePreset()), expected);
}

// What validation would refuse is still written in a fixed form, so the writer is total.
TEST(FxTargetPresetJsonWriter, WritesAbsentPartsEmptyListsAndUnknownValues) {
    FxTargetPreset preset;
    preset.schemaVersion = 8;
    // An absent optional is written as null and its key stays, while an empty member list still
    // opens and closes on separate lines.
    EXPECT_EQ(serializeFxTargetPresetJson(preset), R"({
  "schema": "tonvik.fx-target-preset",
  "version": 8,
  "name": "",
  "plugin": {
    "fx_ident": "",
    "display_name": "",
    "vendor": "",
    "product_name": ""
  },
  "processor_state": null,
  "reaeq_band_types": null,
  "members": [
  ]
}
)");

    // The casts make enum values that the writer has no name for; both must come out as "invalid"
    // instead of stopping the output.
    preset.processorState = FxProcessorState{static_cast<FxProcessorStateKind>(3), ""};
    preset.reaEqBandTypes = {{ReaEqBandType::parallelBandPass, static_cast<ReaEqBandType>(8)}};
    FxTargetPresetMember member;
    member.kind = FxTargetPresetMemberKind::Wet;
    member.search.discrete = PortableDiscreteSearchSetup{};
    // The second member is left at its defaults, which make it a parameter with neither kind of
    // search setup.
    preset.members = {member, FxTargetPresetMember{}};
    const std::string text = serializeFxTargetPresetJson(preset);
    // The fragment runs into the second member to show the difference: a parameter gets its
    // parameter_ident key even when the identifier is empty, and a wet member does not get the key
    // at all.
    EXPECT_NE(text.find(R"(  "processor_state": {"kind": "invalid", "base64": ""},
  "reaeq_band_types": ["parallel_band_pass", "invalid"],
  "members": [
    {
      "kind": "wet",
      "parameter_name": "",
      "search": {
        "active_mode": "continuous",
        "continuous": null,
        "discrete": {
          "current": {"value": 0, "formatted_label": ""},
          "pills": [
          ]
        }
      }
    },
    {
      "kind": "parameter",
      "parameter_ident": "",
)"),
              std::string::npos)
        << text;
    // Checks the end of the second member: both setups are null, and no comma follows the last
    // member.
    EXPECT_NE(
        text.find("        \"continuous\": null,\n        \"discrete\": null\n      }\n    }\n"
                  "  ]\n}\n"),
        std::string::npos)
        << text;
}

TEST(FxTargetPresetJsonWriter, EscapesOnlyQuotesBackslashesAndControlBytes) {
    FxTargetPreset preset = samplePreset();
    // The zero byte is appended as a string of length one, because construction from a literal
    // stops at the first zero. The spaces after the hex escapes keep following characters from
    // being read as further hex digits.
    preset.name = std::string("tab\t quote\" backslash\\ one\x01 vt\x0b del\x7f é \b\f\n\r nul") +
                  std::string(1, '\0') + "\x1f\xff";
    const std::string text = serializeFxTargetPresetJson(preset);
    EXPECT_NE(text.find("  \"name\": \"tab\\t quote\\\" backslash\\\\ one\\u0001 vt\\u000b "
                        "del\x7f é \\b\\f\\n\\r nul\\u0000\\u001f\xff\",\n"),
              std::string::npos)
        << text;
}

TEST(FxTargetPresetJsonWriter, WritesNumbersWithSeventeenSignificantDigits) {
    FxTargetPreset preset = samplePreset();
    // The same format gives 0.10000000000000001 for 0.1, a bare 1 for 1.0, and an exponent for
    // 0.00001.
    preset.members[0].search.continuous = PortableContinuousSearchSetup{0.1, 1.0, 0.00001};
    // Negative zero equals zero in a comparison, so only the written text, -0, shows that the sign
    // was kept.
    preset.members[0].search.discrete->pills[1].weight = -0.0;
    const std::string text = serializeFxTargetPresetJson(preset);
    EXPECT_NE(text.find(R"({"minimum": 0.10000000000000001, "maximum": 1, )"
                        R"("center": 1.0000000000000001e-05})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"({"value": 0.90000000000000002, "weight": -0, )"), std::string::npos)
        << text;
}

// A failed ASSERT leaves only this helper, so the calling test still goes on to its next preset.
void expectRoundTrip(const FxTargetPreset& preset) {
    ASSERT_EQ(validatePortableFxTargetPreset(preset), "");
    const std::string text = serializeFxTargetPresetJson(preset);
    // Both outputs start with the wrong value, so the checks below pass only if a successful read
    // clears the error and resets the flag.
    std::string error = "stale";
    bool migrated = true;
    const std::optional<FxTargetPreset> read = deserializeFxTargetPresetJson(text, error, migrated);
    ASSERT_TRUE(read) << error << "\n" << text;
    EXPECT_EQ(error, "");
    EXPECT_FALSE(migrated);
    expectSamePreset(*read, preset);
    // Comparing the text as well catches differences that equality of doubles hides, such as a
    // lost sign on zero.
    EXPECT_EQ(serializeFxTargetPresetJson(*read), text);
}

TEST(FxTargetPresetJsonWriter, WhatIsWrittenReadsBackEqualAndWritesTheSameBytes) {
    expectRoundTrip(samplePreset());
    expectRoundTrip(legacySamplePreset());

    // Doubles that only survive with all 17 digits, the extremes of the ranges, negative
    // zero, and texts holding every byte.
    FxTargetPreset extreme = samplePreset();
    std::string everyByte;
    // The counter is an int because a char cannot reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        everyByte.push_back(static_cast<char>(b));
    }
    extreme.name = everyByte;
    extreme.plugin = {everyByte + "id", "\"quoted\"", "\\", "\xF0\x9F\x8E\x9B"};
    extreme.processorState = FxProcessorState{FxProcessorStateKind::VstChunkProgram, "+/8="};
    extreme.reaEqBandTypes = {{ReaEqBandType::highPass, ReaEqBandType::lowShelf,
                               ReaEqBandType::band, ReaEqBandType::notch, ReaEqBandType::highShelf,
                               ReaEqBandType::lowPass, ReaEqBandType::bandPass,
                               ReaEqBandType::parallelBandPass}};
    extreme.members[0].parameterIdent = everyByte;
    // The minimum is the smallest positive double, and the maximum is what 0.1 + 0.2 gives, one
    // step above the double nearest to 0.3. The negative zero is the centre.
    extreme.members[0].search.continuous =
        PortableContinuousSearchSetup{4.9406564584124654e-324, 0.30000000000000004, -0.0};
    // The weights are the largest finite double and the smallest normal one. The current value is
    // the largest double below 1, so it differs from both pills.
    extreme.members[0].search.discrete = PortableDiscreteSearchSetup{
        {{1.0, 1.7976931348623157e308, everyByte}, {-0.0, 2.2250738585072014e-308, ""}},
        0.99999999999999989,
        everyByte};
    // Gives the wet member a continuous setup beside its discrete one, with the centre on the
    // upper bound.
    extreme.members[1].search.continuous = PortableContinuousSearchSetup{0.0, 1.0, 1.0};
    expectRoundTrip(extreme);
}

} // namespace
} // namespace tonvik
