/*
 * Feeds JSON texts to deserializeFxTargetPresetJson and checks the preset, the error message and
 * the migration flag it gives back. The texts start as the writer's output for the sample presets;
 * helpers parse such a text into a JsonValue tree, edit it in place and print it again. There are
 * three base texts, for versions 8, 7 and 6, since the versions differ in the processor state and
 * in the "probe" key of each search. The refusal tables pin exact messages and, where a text has
 * two faults, which of them is reported.
 */
#include "presets/FxTargetPresetJson.h"
#include "tests/presets/JsonText.h"
#include "tests/presets/PresetFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tonvik {
namespace {

using fixture::compactJson;
using fixture::expectSamePreset;
using fixture::legacySamplePreset;
using fixture::parsedJson;
using fixture::samplePreset;

// The starting values are deliberately wrong for a finished read: success must clear the error and
// failure must reset migrated to false. A reader that leaves either output untouched is therefore
// caught.
struct ReadOutcome {
    std::optional<FxTargetPreset> preset;
    std::string error = "stale";
    bool migrated = true;
};

ReadOutcome readPreset(std::string_view text) {
    ReadOutcome outcome;
    outcome.preset = deserializeFxTargetPresetJson(text, outcome.error, outcome.migrated);
    return outcome;
}

// std::get throws if the value is of another kind, so an edit aimed at the wrong place ends the
// test instead of quietly leaving the text valid. The same holds for array. The reference points
// into the tree, so changes through it appear in the printed text.
JsonObject& object(JsonValue& value) {
    return std::get<JsonObject>(value.data);
}
JsonArray& array(JsonValue& value) {
    return std::get<JsonArray>(value.data);
}
// Uses at() for the key, which throws when it is absent, whereas operator[] would insert an empty
// entry and change the text under test.
JsonObject& member(JsonObject& root, std::size_t index) {
    return object(array(root.at("members"))[index]);
}
JsonObject& search(JsonObject& root, std::size_t index) {
    return object(member(root, index).at("search"));
}
// Works only while the search has a discrete object; after an edit has set it to null, object()
// throws.
JsonObject& discrete(JsonObject& root, std::size_t index) {
    return object(search(root, index).at("discrete"));
}
// Taking a std::string converts literals before JsonValue chooses what kind of value to hold.
JsonValue text(std::string value) {
    return JsonValue{std::move(value)};
}
JsonValue number(double value) {
    return JsonValue{value};
}

// The sample's members: 0 is the parameter in continuous mode, 1 the Wet member in
// discrete mode.
constexpr std::size_t kGain = 0;
constexpr std::size_t kWet = 1;

// Parses afresh on each call, so an edit never carries over to another case. The output is compact
// with sorted keys; a test that searches for the writer's line breaks or spacing has to start from
// currentText instead.
std::string edited(const std::string& json, const std::function<void(JsonObject&)>& edit) {
    JsonValue root = parsedJson(json);
    edit(object(root));
    return compactJson(root);
}

const std::string& currentText() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // globals of different files are initialized.
    static const std::string text = serializeFxTargetPresetJson(samplePreset());
    return text;
}

const std::string& legacyText() {
    static const std::string text = serializeFxTargetPresetJson(legacySamplePreset());
    return text;
}

// Version 7: version 8's root with version 6's search objects.
const std::string& version7Text() {
    static const std::string text = edited(currentText(), [](JsonObject& root) {
        root["version"] = number(7);
        // The key must be present even when there is no Probe, which null expresses: without it
        // the reader refuses version 7 with "missing field: probe".
        search(root, kGain)["probe"] = JsonValue{nullptr};
        search(root, kWet)["probe"] = JsonValue{nullptr};
    });
    return text;
}

std::string current(const std::function<void(JsonObject&)>& edit) {
    return edited(currentText(), edit);
}
std::string legacy(const std::function<void(JsonObject&)>& edit) {
    return edited(legacyText(), edit);
}

// The text is owned because it is built per case, while what and message are views and must point
// to string literals or other storage that outlives the table.
struct RefusalCase {
    std::string_view what;
    std::string text;
    std::string_view message;
};

// Checks with EXPECT rather than ASSERT, so one wrong message does not hide the remaining cases.
// The text is printed on a mismatch because most of the texts exist only in memory.
void expectRefusals(const std::vector<RefusalCase>& cases) {
    for (const RefusalCase& c : cases) {
        const ReadOutcome outcome = readPreset(c.text);
        EXPECT_FALSE(outcome.preset) << c.what;
        EXPECT_EQ(outcome.error, c.message) << c.what << "\n" << c.text;
        EXPECT_FALSE(outcome.migrated) << c.what;
    }
}

TEST(FxTargetPresetJsonReader, ReadsAnyKeyOrderAndWhitespace) {
    const std::string oneLineSorted = compactJson(parsedJson(currentText()));
    // Confirms that the compact text really has its keys in another order than the writer's:
    // "members" comes first here, and "kind" comes first within a member.
    ASSERT_NE(oneLineSorted.find(R"({"members":[{"kind":"parameter",)"), std::string::npos);
    std::string spread = currentText();
    // Each newline becomes three characters, the second of which is a newline again. Advancing by
    // 3 steps over the replacement: a newline at 10 becomes 10 to 12 and the search goes on at 13.
    // A smaller step would find the inserted newline and never finish.
    for (std::size_t at = 0; (at = spread.find('\n', at)) != std::string::npos; at += 3) {
        spread.replace(at, 1, "\r\n\t");
    }
    // The third text puts whitespace before and after the root object, where the reader has to
    // skip it without reporting trailing content.
    for (const std::string& text : {oneLineSorted, spread, " \n" + currentText() + "\r\n\t "}) {
        const ReadOutcome outcome = readPreset(text);
        ASSERT_TRUE(outcome.preset) << outcome.error;
        EXPECT_EQ(outcome.error, "");
        EXPECT_FALSE(outcome.migrated);
        expectSamePreset(*outcome.preset, samplePreset());
    }
}

TEST(FxTargetPresetJsonReader, AcceptsTheVersionAsAnyIntegralNumber) {
    // All four spell the number 8, for example 0.8 times 10 or 80 divided by 10, so the version
    // has to be judged by its value and not by its digits.
    for (const std::string_view version : {"8.0", "8e0", "0.8e1", "80e-1"}) {
        std::string text = currentText();
        // The 12 characters replaced are "version" with its quotes (9), the colon, the space and
        // the 8. This relies on the writer's spacing, hence currentText and not an edited, compact
        // text.
        text.replace(text.find("\"version\": 8"), 12, "\"version\": " + std::string(version));
        const ReadOutcome outcome = readPreset(text);
        ASSERT_TRUE(outcome.preset) << version << ": " << outcome.error;
        EXPECT_EQ(outcome.preset->schemaVersion, 8);
    }
}

// The reader's own messages, in the order of its checks, then messages of the parser and
// of the validator, which it passes on unchanged.
TEST(FxTargetPresetJsonReader, RefusesEachFaultWithItsMessage) {
    // Most cases change one thing in a valid text, so the message can be traced to that change.
    // The 100000 open brackets have to meet the parser's depth limit before the end of the text is
    // reached, or the message would be another one.
    expectRefusals({
        {"text after the root", currentText() + "{}", "unexpected trailing JSON content"},
        {"a form feed is no whitespace", currentText() + "\f", "unexpected trailing JSON content"},
        {"root array", "[]", "preset root must be an object"},
        {"root string", "\"preset\"", "preset root must be an object"},
        {"another schema", current([](auto& r) { r["schema"] = text("tonvik.fx-target-preset2"); }),
         "unknown schema: tonvik.fx-target-preset2"},
        {"schema by case", current([](auto& r) { r["schema"] = text("Tonvik.FX-Target-Preset"); }),
         "unknown schema: Tonvik.FX-Target-Preset"},
        {"version 9", current([](auto& r) { r["version"] = number(9); }),
         "unsupported schema version"},
        {"version 5", current([](auto& r) { r["version"] = number(5); }),
         "unsupported schema version"},
        {"version 7.5", current([](auto& r) { r["version"] = number(7.5); }),
         "unsupported schema version"},
        {"version -8", current([](auto& r) { r["version"] = number(-8); }),
         "unsupported schema version"},
        {"unknown root key", current([](auto& r) { r["extra"] = number(1); }),
         "unknown field: extra"},
        {"version 6 with a processor state",
         legacy([](auto& r) { r["processor_state"] = JsonValue{nullptr}; }),
         "unknown field: processor_state"},
        {"missing root key", current([](auto& r) { r.erase("reaeq_band_types"); }),
         "missing field: reaeq_band_types"},
        {"version 8 without a processor state",
         current([](auto& r) { r.erase("processor_state"); }), "missing field: processor_state"},
        {"unknown beats missing", current([](auto& r) {
             JsonObject& plugin = object(r["plugin"]);
             // Moving the value to a misspelled key creates an unknown and a missing field at
             // once. The expected message shows that unknown keys are looked for first.
             plugin["vendr"] = plugin["vendor"];
             plugin.erase("vendor");
         }),
         "unknown field: vendr"},
        {"the byte-wise smaller unknown key", current([](auto& r) {
             JsonObject& plugin = object(r["plugin"]);
             // 'Z' has a smaller byte value than 'z', so "Zz" is reported although it was added
             // last; the order of insertion plays no part.
             plugin["zz"] = number(1);
             plugin["Zz"] = number(1);
         }),
         "unknown field: Zz"},
        {"the byte-wise smaller missing key", current([](auto& r) {
             // Again the order of the edits does not count: "product_name" sorts before "vendor"
             // and is the one reported, though it is erased second.
             object(r["plugin"]).erase("vendor");
             object(r["plugin"]).erase("product_name");
         }),
         "missing field: product_name"},
        {"name not a string", current([](auto& r) { r["name"] = number(5); }),
         "field must be a string: name"},
        {"schema missing", current([](auto& r) { r.erase("schema"); }),
         "field must be a string: schema"},
        {"schema and version both wrong", current([](auto& r) {
             // Schema and version are read before the root's keys are compared. That is why a
             // missing schema, in the case before this one, is reported as not being a string and
             // not as a missing field.
             r["schema"] = number(1);
             r["version"] = text("8");
         }),
         "field must be a finite number: version"},
        {"plugin fields both numbers: the last read is named", current([](auto& r) {
             // The message for vendor is expected, so a reader that returned at the first bad
             // field, fx_ident, would fail here.
             object(r["plugin"])["fx_ident"] = number(1);
             object(r["plugin"])["vendor"] = number(2);
         }),
         "field must be a string: vendor"},
        {"version as a string", current([](auto& r) { r["version"] = text("8"); }),
         "field must be a finite number: version"},
        {"continuous bound not a number",
         current([](auto& r) { object(search(r, kGain)["continuous"])["minimum"] = text("0"); }),
         "field must be a finite number: minimum"},
        {"plugin array", current([](auto& r) { r["plugin"] = JsonValue{JsonArray{}}; }),
         "plugin must be an object"},
        {"plugin null", current([](auto& r) { r["plugin"] = JsonValue{nullptr}; }),
         "plugin must be an object"},
        {"processor state null",
         current([](auto& r) { r["processor_state"] = JsonValue{nullptr}; }),
         "processor_state must be an object"},
        {"processor state of version 7 null",
         edited(version7Text(), [](auto& r) { r["processor_state"] = JsonValue{nullptr}; }),
         "processor_state must be an object"},
        {"processor state with an extra key",
         current([](auto& r) { object(r["processor_state"])["size"] = number(3); }),
         "unknown field: size"},
        {"processor state kind by case",
         current([](auto& r) { object(r["processor_state"])["kind"] = text("VST_CHUNK"); }),
         "invalid FX processor state kind"},
        {"processor state kind not a string",
         current([](auto& r) { object(r["processor_state"])["kind"] = number(1); }),
         "field must be a string: kind"},
        {"processor state payload not a string",
         current([](auto& r) { object(r["processor_state"])["base64"] = JsonValue{nullptr}; }),
         "field must be a string: base64"},
        {"band types as a text", current([](auto& r) { r["reaeq_band_types"] = text("band"); }),
         "reaeq_band_types must be an array or null"},
        {"band type as a number",
         current([](auto& r) { array(r["reaeq_band_types"]).push_back(number(2)); }),
         "ReaEQ band type must be a string"},
        {"band type by case",
         current([](auto& r) { array(r["reaeq_band_types"])[1] = text("Band"); }),
         "unknown ReaEQ band type: Band"},
        {"members an object", current([](auto& r) { r["members"] = JsonValue{JsonObject{}}; }),
         "members must be an array"},
        {"member a text", current([](auto& r) { array(r["members"]).push_back(text("wet")); }),
         "member must be an object"},
        {"member kind by case",
         current([](auto& r) { member(r, kGain)["kind"] = text("Parameter"); }),
         "invalid member kind"},
        {"member kind missing", current([](auto& r) { member(r, kWet).erase("kind"); }),
         "invalid member kind"},
        {"Wet member naming a parameter",
         current([](auto& r) { member(r, kWet)["parameter_ident"] = text(""); }),
         "unknown field: parameter_ident"},
        {"parameter member without identifier",
         current([](auto& r) { member(r, kGain).erase("parameter_ident"); }),
         "missing field: parameter_ident"},
        {"search null", current([](auto& r) { member(r, kGain)["search"] = JsonValue{nullptr}; }),
         "search must be an object"},
        {"identifier not a string, search null", current([](auto& r) {
             // Both the identifier and the search are wrong. The identifier's message is expected,
             // so it has to be settled before the search is looked into.
             member(r, kGain)["parameter_ident"] = number(3);
             member(r, kGain)["search"] = JsonValue{nullptr};
         }),
         "field must be a string: parameter_ident"},
        {"name not a string",
         current([](auto& r) { member(r, kWet)["parameter_name"] = JsonValue{false}; }),
         "field must be a string: parameter_name"},
        {"version 8 search with a Probe",
         current([](auto& r) { search(r, kWet)["probe"] = JsonValue{nullptr}; }),
         "unknown field: probe"},
        {"version 6 search without a Probe",
         legacy([](auto& r) { search(r, kWet).erase("probe"); }), "missing field: probe"},
        {"version 7 search without a Probe",
         edited(version7Text(), [](auto& r) { search(r, kGain).erase("probe"); }),
         "missing field: probe"},
        {"mode by case",
         current([](auto& r) { search(r, kGain)["active_mode"] = text("Discrete"); }),
         "invalid active_mode"},
        {"mode as a number", current([](auto& r) { search(r, kGain)["active_mode"] = number(1); }),
         "invalid active_mode"},
        {"continuous a number",
         current([](auto& r) { search(r, kWet)["continuous"] = number(0.5); }),
         "continuous must be an object or null"},
        {"continuous with a step",
         current([](auto& r) { object(search(r, kGain)["continuous"])["step"] = number(0.1); }),
         "unknown field: step"},
        {"discrete an array",
         current([](auto& r) { search(r, kWet)["discrete"] = JsonValue{JsonArray{}}; }),
         "discrete setup must be an object"},
        {"discrete current null",
         current([](auto& r) { discrete(r, kWet)["current"] = JsonValue{nullptr}; }),
         "invalid discrete current value or pills"},
        {"discrete pills an object",
         current([](auto& r) { discrete(r, kWet)["pills"] = JsonValue{JsonObject{}}; }),
         "invalid discrete current value or pills"},
        {"discrete current without a label",
         current([](auto& r) { object(discrete(r, kWet)["current"]).erase("formatted_label"); }),
         "missing field: formatted_label"},
        {"pill a number",
         current([](auto& r) { array(discrete(r, kWet)["pills"])[0] = number(1); }),
         "pill must be an object"},
        {"pill weight as a text", current([](auto& r) {
             object(array(discrete(r, kWet)["pills"])[1])["weight"] = text("1");
         }),
         "field must be a finite number: weight"},
        {"probe a text", legacy([](auto& r) { search(r, kWet)["probe"] = text("active"); }),
         "probe must be an object or null"},
        {"probe with an extra key", legacy([](auto& r) {
             // A null pair is refused too when it stands alone, as RefusesBrokenLegacyProbes
             // shows. Here the extra key is reported, so the keys are checked before the pair is
             // read.
             search(r, kWet)["probe"] = parsedJson(R"({"probe_state":"active","pair":null,"x":1})");
         }),
         "unknown field: x"},
        // Parser messages.
        {"empty file", "", "unexpected end of JSON"},
        {"truncated", currentText().substr(0, currentText().find(",\n  \"name\"")),
         "expected comma in JSON object"},
        {"cut inside a text", currentText().substr(0, currentText().find("Vocal")),
         "unterminated JSON string"},
        {"duplicate key", "{\"name\": \"a\", \"name\": \"b\"}", "duplicate JSON object key: name"},
        {"deep nesting", std::string(100000, '['), "JSON nesting is too deep"},
        // Validator messages.
        {"empty name", current([](auto& r) { r["name"] = text(""); }), "preset name is empty"},
        {"empty identifier", current([](auto& r) { object(r["plugin"])["fx_ident"] = text(""); }),
         "FX Plug-in Identity is empty"},
        {"non-canonical state",
         current([](auto& r) { object(r["processor_state"])["base64"] = text("QR=="); }),
         "invalid FX processor state"},
        {"empty band structure",
         current([](auto& r) { r["reaeq_band_types"] = JsonValue{JsonArray{}}; }),
         "ReaEQ band structure is empty"},
        {"no members", current([](auto& r) { r["members"] = JsonValue{JsonArray{}}; }),
         "preset membership is empty"},
        {"two Wet members",
         current([](auto& r) { array(r["members"]).push_back(array(r["members"])[kWet]); }),
         "member identity is invalid or duplicated"},
        {"one parameter twice",
         current([](auto& r) { array(r["members"]).push_back(array(r["members"])[kGain]); }),
         "member identity is invalid or duplicated"},
        {"empty parameter identifier",
         current([](auto& r) { member(r, kGain)["parameter_ident"] = text(""); }),
         "member identity is invalid or duplicated"},
        {"discrete mode without pills",
         current([](auto& r) { search(r, kWet)["discrete"] = JsonValue{nullptr}; }),
         "active discrete setup is missing"},
        {"continuous mode without range",
         current([](auto& r) { search(r, kGain)["continuous"] = JsonValue{nullptr}; }),
         "active continuous setup is missing"},
        {"minimum above maximum", current([](auto& r) {
             search(r, kGain)["continuous"] =
                 parsedJson(R"({"minimum":0.6,"maximum":0.4,"center":0.5})");
         }),
         "invalid continuous setup"},
        {"all weights zero", current([](auto& r) {
             // Setting one weight to 0 is enough because no other pill of this member has a
             // positive weight. The member is in continuous mode, so the case also shows that a
             // discrete setup not in use is validated.
             object(array(discrete(r, kGain)["pills"])[0])["weight"] = number(0);
         }),
         "invalid positive pill count"},
        {"pill above 1", current([](auto& r) {
             object(array(discrete(r, kWet)["pills"])[0])["value"] = number(1.5);
         }),
         "invalid discrete pill"},
        {"no pills", current([](auto& r) { discrete(r, kWet)["pills"] = JsonValue{JsonArray{}}; }),
         "discrete setup has no pills"},
        {"current below 0",
         current([](auto& r) { object(discrete(r, kWet)["current"])["value"] = number(-1); }),
         "invalid discrete current value"},
    });
}

TEST(FxTargetPresetJsonReader, ReadsWhatValidationAllows) {
    for (const std::string& text :
         {current([](auto& r) {
              // The center 0.9 lies outside 0.2 to 0.4 and is accepted: only the order of minimum
              // and maximum is enforced, not the place of the center between them.
              search(r, kGain)["continuous"] =
                  parsedJson(R"({"minimum":0.2,"maximum":0.4,"center":0.9})");
          }),
          current([](auto& r) {
              // Negative zero compares equal to zero, so it counts as a weight of 0 and not as a
              // negative one. The setup stays valid because its first pill keeps a positive
              // weight.
              object(array(discrete(r, kGain)["pills"])[1])["weight"] = parsedJson("-0");
          }),
          current([](auto& r) { r["reaeq_band_types"] = JsonValue{nullptr}; })}) {
        const ReadOutcome outcome = readPreset(text);
        // Only acceptance is checked; the values read are not compared.
        EXPECT_TRUE(outcome.preset) << outcome.error << "\n" << text;
    }
}

TEST(FxTargetPresetJsonReader, ReadsVersionSevenAsEightAndReportsTheMigration) {
    const ReadOutcome outcome = readPreset(version7Text());
    ASSERT_TRUE(outcome.preset) << outcome.error;
    EXPECT_EQ(outcome.error, "");
    // Both Probes are null in this text, so raising the version from 7 to 8 is enough to count as
    // a migration.
    EXPECT_TRUE(outcome.migrated);
    expectSamePreset(*outcome.preset, samplePreset());
    // Saved again, it is an ordinary version 8 file.
    EXPECT_EQ(serializeFxTargetPresetJson(*outcome.preset), currentText());
}

TEST(FxTargetPresetJsonReader, ReadsVersionSixWithoutProbesUnmigrated) {
    const ReadOutcome outcome = readPreset(legacyText());
    ASSERT_TRUE(outcome.preset) << outcome.error;
    // Unlike version 7, a version 6 file without Probes is left as it is: nothing was converted,
    // so no migration is reported.
    EXPECT_FALSE(outcome.migrated);
    expectSamePreset(*outcome.preset, legacySamplePreset());
}

// Builds a legacy Probe block. With the defaults its pair is valid: pills at 0.2 and 0.8, both of
// weight 1, with the current value on the first. Callers change one argument to break one rule.
JsonValue probe(std::string_view state, double secondWeight = 1.0, double secondValue = 0.8) {
    JsonValue block = parsedJson(R"({"probe_state":"","pair":{
        "current":{"value":0.2,"formatted_label":"a"},
        "pills":[{"value":0.2,"weight":1,"formatted_label":"a"},
                 {"value":0,"weight":0,"formatted_label":"b"}]}})");
    object(block)["probe_state"] = text(std::string(state));
    JsonObject& second = object(array(object(object(block)["pair"])["pills"])[1]);
    // Overwrites the zeros of the second pill in the literal above, so its weight and value always
    // come from the arguments.
    second["weight"] = number(secondWeight);
    second["value"] = number(secondValue);
    return block;
}

// The weights nearest 1 + 1e-12 on either side (doubles near 1 lie 2^-52 apart): a pair of
// 1 and the first differs by rounding, of 1 and the second by more.
const double kWeightJustWithinRounding = 1.0 + 4503 * std::ldexp(1.0, -52);
// 1e-12 is about 4503.6 steps of 2^-52. So 4503 steps are about 0.99987e-12, still within the
// limit, and 4504 are about 1.00009e-12, just past it.
const double kWeightJustBeyondRounding = 1.0 + 4504 * std::ldexp(1.0, -52);

// What a default probe() block becomes once it is folded in: its two pills, then the current value
// and its label.
const PortableDiscreteSearchSetup kProbePair{{{0.2, 1.0, "a"}, {0.8, 1.0, "b"}}, 0.2, "a"};

TEST(FxTargetPresetJsonReader, FoldsLegacyProbesIntoTheDiscreteSetup) {
    const struct {
        std::string_view what;
        std::string text;
        std::optional<PortableDiscreteSearchSetup> wetDiscrete; // expected after reading
    } cases[] = {
        {"an active Probe replaces the pills",
         legacy([](auto& r) { search(r, kWet)["probe"] = probe("active"); }), kProbePair},
        {"a dormant Probe as well",
         legacy([](auto& r) { search(r, kWet)["probe"] = probe("dormant"); }), kProbePair},
        {"an active Probe supplies missing pills", legacy([](auto& r) {
             // Without the Probe this member would be refused with "active discrete setup is
             // missing". The Probe therefore has to be folded in before the preset is validated.
             search(r, kWet)["discrete"] = JsonValue{nullptr};
             search(r, kWet)["probe"] = probe("active");
         }),
         kProbePair},
        {"an ordinary Probe changes nothing",
         legacy([](auto& r) { search(r, kWet)["probe"] = probe("ordinary"); }),
         samplePreset().members[kWet].search.discrete},
        {"in version 7 too",
         edited(version7Text(), [](auto& r) { search(r, kWet)["probe"] = probe("active"); }),
         kProbePair},
    };
    for (const auto& c : cases) {
        const ReadOutcome outcome = readPreset(c.text);
        ASSERT_TRUE(outcome.preset) << c.what << ": " << outcome.error;
        // True for the ordinary Probe as well: dropping it changes the stored form, even though
        // the discrete setup keeps its pills.
        EXPECT_TRUE(outcome.migrated) << c.what;
        EXPECT_EQ(outcome.preset->members[kWet].search.discrete, c.wetDiscrete) << c.what;
        // The Probe belongs to the Wet member, so the parameter member must come through unchanged
        // in each case, whether the text was version 6 or 7.
        EXPECT_EQ(outcome.preset->members[kGain], samplePreset().members[kGain]) << c.what;
    }

    // A continuous member may carry only an ordinary Probe, which is dropped.
    const ReadOutcome ordinary =
        readPreset(legacy([](auto& r) { search(r, kGain)["probe"] = probe("ordinary"); }));
    ASSERT_TRUE(ordinary.preset) << ordinary.error;
    // The preset read equals the untouched legacy sample, so this flag is the only sign that a
    // Probe was dropped.
    EXPECT_TRUE(ordinary.migrated);
    expectSamePreset(*ordinary.preset, legacySamplePreset());

    // The two weights may differ by rounding only: up to 1e-12.
    for (const double weight : {1.0000000000001, kWeightJustWithinRounding}) {
        // The weight travels through printed JSON, so the boundary is met only if compactJson
        // writes enough digits to give back the same double.
        const ReadOutcome rounded = readPreset(
            legacy([&](auto& r) { search(r, kWet)["probe"] = probe("active", weight); }));
        ASSERT_TRUE(rounded.preset) << weight << ": " << rounded.error;
        // The tolerance decides acceptance only. The second pill keeps the weight it was given and
        // is not evened out to 1.
        EXPECT_EQ(rounded.preset->members[kWet].search.discrete->pills[1].weight, weight);
    }
}

TEST(FxTargetPresetJsonReader, RefusesBrokenLegacyProbes) {
    const auto withWetProbe = [](JsonValue block) {
        // Capturing block by reference is fine because legacy runs the edit before it returns.
        return legacy([&](auto& r) { search(r, kWet)["probe"] = block; });
    };
    JsonValue threePills = probe("active");
    // The added pill is valid in itself, with a value of its own and weight 1, so only the count
    // of three breaks the pair.
    array(object(object(threePills)["pair"])["pills"])
        .push_back(parsedJson(R"({"value":0.5,"weight":1,"formatted_label":"c"})"));
    JsonValue pairNull = probe("active");
    // The message expected for this one is that of an ordinary discrete setup of the wrong kind,
    // so the pair is held to the same shape.
    object(pairNull)["pair"] = JsonValue{nullptr};
    JsonValue stateNumber = probe("active");
    // A state of the wrong kind names the field, while a string that is no known state, such as
    // "Active" with a capital, gives the general Probe message.
    object(stateNumber)["probe_state"] = number(1);
    JsonValue badPill = probe("active");
    object(array(object(object(badPill)["pair"])["pills"])[0])["value"] = text("0.2");

    // Two sorts of message appear: wrong kinds of JSON value keep the messages of the field
    // readers, while well-formed blocks that break a rule for pairs share "invalid legacy Probe
    // setup". The first case uses a valid pair, so only its place on a continuous member is at
    // fault.
    expectRefusals({
        {"active Probe on a continuous member",
         legacy([](auto& r) { search(r, kGain)["probe"] = probe("active"); }),
         "invalid legacy Probe setup"},
        {"weights 1 and 1.001", withWetProbe(probe("active", 1.001)), "invalid legacy Probe setup"},
        {"weights 1 apart by just over 1e-12",
         withWetProbe(probe("active", kWeightJustBeyondRounding)), "invalid legacy Probe setup"},
        {"a zero weight", withWetProbe(probe("active", 0.0)), "invalid legacy Probe setup"},
        {"equal values", withWetProbe(probe("active", 1.0, 0.2)), "invalid legacy Probe setup"},
        {"three pills", withWetProbe(threePills), "invalid legacy Probe setup"},
        {"a value above 1", withWetProbe(probe("active", 1.0, 1.5)), "invalid legacy Probe setup"},
        {"unknown state", withWetProbe(probe("Active")), "invalid legacy Probe setup"},
        {"state not a string", withWetProbe(stateNumber), "field must be a string: probe_state"},
        {"pair null", withWetProbe(pairNull), "discrete setup must be an object"},
        {"pill value as a text", withWetProbe(badPill), "field must be a finite number: value"},
    });
}

} // namespace
} // namespace tonvik
