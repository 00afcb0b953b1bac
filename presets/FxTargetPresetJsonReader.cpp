/*
 * Turns preset text into a checked FxTargetPreset by walking a parsed JSON tree from the root down
 * to each member's search setup. PresetReader parses the whole text first, then reads schema and
 * version, because the version decides which keys the root and the search objects may have. The
 * step functions copy values out of the tree and share one error string, which they fill at the
 * first failing step. Legacy Probe blocks are folded into the discrete setup on the way, and the
 * finished preset must still pass the common validator before it is returned.
 */
#include "presets/FxTargetPresetJson.h"

#include "presets/FxTargetPresetSpellings.h"
#include "presets/JsonParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <span>
#include <utility>
#include <variant>

namespace tonvik {

namespace {

// Every key set is kept in byte-wise order: exactKeys names the first missing key in that
// order, so a file with several faults always reports the same one.
using KeySet = std::span<const std::string_view>;

// Version 6 only: it has no processor_state, so a version 6 file that carries one is refused for
// an unknown field.
constexpr std::array<std::string_view, 6> kLegacyRootKeys{"members",          "name",   "plugin",
                                                          "reaeq_band_types", "schema", "version"};
// Shared by versions 7 and 8, whose roots have the same keys.
constexpr std::array<std::string_view, 7> kRootKeys{
    "members", "name", "plugin", "processor_state", "reaeq_band_types", "schema", "version"};
constexpr std::array<std::string_view, 4> kPluginKeys{"display_name", "fx_ident", "product_name",
                                                      "vendor"};
constexpr std::array<std::string_view, 2> kProcessorStateKeys{"base64", "kind"};
constexpr std::array<std::string_view, 4> kParameterMemberKeys{"kind", "parameter_ident",
                                                               "parameter_name", "search"};
// A Wet member has no parameter_ident, and a file that gives it one, even an empty one, is
// refused.
constexpr std::array<std::string_view, 3> kWetMemberKeys{"kind", "parameter_name", "search"};
// For versions 6 and 7. The probe key must be present there, with null when there is no Probe.
constexpr std::array<std::string_view, 4> kLegacySearchKeys{"active_mode", "continuous", "discrete",
                                                            "probe"};
constexpr std::array<std::string_view, 3> kSearchKeys{"active_mode", "continuous", "discrete"};
constexpr std::array<std::string_view, 3> kContinuousKeys{"center", "maximum", "minimum"};
constexpr std::array<std::string_view, 2> kDiscreteKeys{"current", "pills"};
constexpr std::array<std::string_view, 2> kCurrentKeys{"formatted_label", "value"};
constexpr std::array<std::string_view, 3> kPillKeys{"formatted_label", "value", "weight"};
constexpr std::array<std::string_view, 2> kProbeKeys{"pair", "probe_state"};

// exactKeys() walks these sets in step with the object and searches them by halving, and both give
// wrong answers on an unsorted set. A key added out of order, such as "author" after "version",
// therefore stops the build.
static_assert(std::ranges::is_sorted(kLegacyRootKeys) && std::ranges::is_sorted(kRootKeys) &&
              std::ranges::is_sorted(kPluginKeys) && std::ranges::is_sorted(kProcessorStateKeys) &&
              std::ranges::is_sorted(kParameterMemberKeys) &&
              std::ranges::is_sorted(kWetMemberKeys) && std::ranges::is_sorted(kLegacySearchKeys) &&
              std::ranges::is_sorted(kSearchKeys) && std::ranges::is_sorted(kContinuousKeys) &&
              std::ranges::is_sorted(kDiscreteKeys) && std::ranges::is_sorted(kCurrentKeys) &&
              std::ranges::is_sorted(kPillKeys) && std::ranges::is_sorted(kProbeKeys));

// Legacy Probe pairs are two equally weighted values; the tolerance absorbs the rounding of
// the files that older versions wrote.
constexpr double kProbeWeightTolerance = kArithmeticTolerance;

// Null stands for an absent value as well as one of another type, so callers need a single test
// for both.
const JsonObject* asObject(const JsonValue* value) {
    return value ? std::get_if<JsonObject>(&value->data) : nullptr;
}

const JsonArray* asArray(const JsonValue* value) {
    return value ? std::get_if<JsonArray>(&value->data) : nullptr;
}

// True only for a JSON null that is present. An absent key gives a null pointer and answers false,
// so it cannot pass for an explicit null.
bool isNull(const JsonValue* value) {
    return value && std::holds_alternative<std::nullptr_t>(value->data);
}

// The pointer leads into the parsed tree, which read() keeps alive until the preset is built;
// whatever outlives that must be copied.
const JsonValue* field(const JsonObject& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

const std::string* stringField(const JsonObject& object, std::string_view key, std::string& error) {
    const JsonValue* value = field(object, key);
    const std::string* text = value ? std::get_if<std::string>(&value->data) : nullptr;
    if (!text) {
        // A missing key and a value of another type give the same message. It replaces an earlier
        // one, so where several fields are read in a row the last failure is the one named.
        error = "field must be a string: " + std::string(key);
    }
    return text;
}

// Parsed numbers are always finite.
std::optional<double> numberField(const JsonObject& object, std::string_view key,
                                  std::string& error) {
    const JsonValue* value = field(object, key);
    const double* number = value ? std::get_if<double>(&value->data) : nullptr;
    if (!number) {
        error = "field must be a finite number: " + std::string(key);
        return std::nullopt;
    }
    return *number;
}

// An unknown key is reported before a missing one, each the first in byte-wise order.
bool exactKeys(const JsonObject& object, KeySet allowed, std::string& error) {
    // Both are in byte-wise order, so the usual case, exactly the allowed keys, is one walk;
    // only a file that breaks the rule is searched for the key to name.
    if (object.size() == allowed.size() &&
        std::equal(object.begin(), object.end(), allowed.begin(),
                   [](const auto& entry, std::string_view key) { return entry.first == key; })) {
        return true;
    }
    // With center, maximum and minimum allowed, an object holding center and min is refused as
    // "unknown field: min", although maximum is missing too.
    for (const auto& entry : object) {
        if (!std::ranges::binary_search(allowed, std::string_view(entry.first))) {
            error = "unknown field: " + entry.first;
            return false;
        }
    }
    for (const std::string_view key : allowed) {
        if (!object.contains(key)) {
            error = "missing field: " + std::string(key);
            return false;
        }
    }
    return true;
}

bool isProbeState(std::string_view state) {
    return state == "ordinary" || state == "active" || state == "dormant";
}

// Reads one preset file. Each step stops at the first problem; a step that only says what
// went wrong in general keeps a more precise message that an earlier field reader left.
class PresetReader {
  public:
    // The string belongs to the caller and must be empty at the start, since failUnlessExplained()
    // takes any text in it for an explanation.
    explicit PresetReader(std::string& error) : error_(error) {}

    std::optional<FxTargetPreset> read(std::string_view json);
    bool migrated() const { return migrated_; }

  private:
    // Returning nullopt_t lets one return statement set the message and fail, whatever optional
    // type the calling step returns.
    std::nullopt_t fail(std::string message) {
        error_ = std::move(message);
        return std::nullopt;
    }
    // Used where one condition covers several faults: text left by exactKeys() or a field reader
    // names the exact key and is kept, and the general message serves only when nothing was
    // written.
    std::nullopt_t failUnlessExplained(std::string_view message) {
        if (error_.empty()) {
            error_ = message;
        }
        return std::nullopt;
    }

    std::optional<FxTargetPreset> readRoot(const JsonObject& root);
    std::optional<FxPluginIdentity> readPlugin(const JsonObject& plugin);
    std::optional<FxProcessorState> readProcessorState(const JsonValue* value);
    // Two levels of optional: an empty outer one means the read failed, an empty inner one that
    // the file says null. readContinuous() answers in the same way.
    std::optional<std::optional<std::vector<ReaEqBandType>>> readBandTypes(const JsonValue* value);
    std::optional<FxTargetPresetMember> readMember(const JsonValue& value);
    std::optional<PortableTargetSearchSetup> readSearch(const JsonObject& search);
    std::optional<std::optional<PortableContinuousSearchSetup>>
    readContinuous(const JsonValue* value);
    std::optional<PortableDiscreteSearchSetup> parsePortableDiscreteSetup(const JsonValue* value);
    bool foldLegacyProbe(const JsonValue* value, PortableTargetSearchSetup& search);

    std::string& error_;
    // Set in readRoot() before any member is read; readSearch() relies on it to choose its keys.
    int fileVersion_ = 0;
    // Set by version 7 itself or by any Probe block that is not null, in whichever member it
    // stands.
    bool migrated_ = false;
};

std::optional<FxTargetPreset> PresetReader::read(std::string_view json) {
    JsonParser parser(json);
    const std::optional<JsonValue> root = parser.parseValue(error_);
    if (!root) {
        return std::nullopt;
    }
    // The parser stops after one value, so text such as "{} x" gets past it and is caught here.
    if (!parser.onlyWhitespaceFollows()) {
        return fail("unexpected trailing JSON content");
    }
    const JsonObject* object = std::get_if<JsonObject>(&root->data);
    if (!object) {
        return failUnlessExplained("preset root must be an object");
    }
    std::optional<FxTargetPreset> preset = readRoot(*object);
    if (!preset) {
        return std::nullopt;
    }
    // The steps check form, and this call checks the preset as a whole. readSearch(), for one,
    // lets a continuous mode through with a null continuous setup.
    if (std::string message = validatePortableFxTargetPreset(*preset); !message.empty()) {
        return fail(std::move(message));
    }
    return preset;
}

std::optional<FxTargetPreset> PresetReader::readRoot(const JsonObject& root) {
    // Both are read before either is judged.
    const std::string* schema = stringField(root, "schema", error_);
    const std::optional<double> version = numberField(root, "version", error_);
    if (!schema || !version) {
        return std::nullopt;
    }
    if (*schema != kFxTargetPresetSchema) {
        return fail("unknown schema: " + *schema);
    }
    // The number is compared as a double, so 6.5 is refused rather than cut to 6, and the cast
    // below is exact.
    if (*version != 6.0 && *version != 7.0 && *version != 8.0) {
        return fail("unsupported schema version");
    }
    fileVersion_ = static_cast<int>(*version);
    // The version must be known before the keys can be judged, so a file with a bad version is
    // told that and not that its keys are wrong.
    if (!exactKeys(root, fileVersion_ == 6 ? KeySet(kLegacyRootKeys) : KeySet(kRootKeys), error_)) {
        return std::nullopt;
    }
    const std::string* name = stringField(root, "name", error_);
    if (!name) {
        return std::nullopt;
    }
    const JsonObject* plugin = asObject(field(root, "plugin"));
    if (!plugin || !exactKeys(*plugin, kPluginKeys, error_)) {
        return failUnlessExplained("plugin must be an object");
    }
    // Version 7 differs from 8 only by the legacy Probe key, which reading folds away.
    FxTargetPreset preset;
    // Version 6 stays 6, because it has no processor state and schema 8 requires one. The result
    // is thus 6 or 8, never 7.
    preset.schemaVersion = fileVersion_ == 7 ? 8 : fileVersion_;
    migrated_ = fileVersion_ == 7;
    preset.name = *name;
    std::optional<FxPluginIdentity> identity = readPlugin(*plugin);
    if (!identity) {
        return std::nullopt;
    }
    preset.plugin = std::move(*identity);
    // For version 6 the state stays absent, as that schema demands.
    if (fileVersion_ != 6) {
        preset.processorState = readProcessorState(field(root, "processor_state"));
        if (!preset.processorState) {
            return std::nullopt;
        }
    }
    auto bandTypes = readBandTypes(field(root, "reaeq_band_types"));
    if (!bandTypes) {
        return std::nullopt;
    }
    // Takes the inner optional, which is empty when the file says null.
    preset.reaEqBandTypes = std::move(*bandTypes);
    const JsonArray* members = asArray(field(root, "members"));
    if (!members) {
        return fail("members must be an array");
    }
    // Members keep the file's order, and the first bad one refuses the whole file; no partial
    // preset is returned.
    for (const JsonValue& element : *members) {
        std::optional<FxTargetPresetMember> member = readMember(element);
        if (!member) {
            return std::nullopt;
        }
        preset.members.push_back(std::move(*member));
    }
    return preset;
}

std::optional<FxPluginIdentity> PresetReader::readPlugin(const JsonObject& plugin) {
    // All four are read, so the message names the last one that failed.
    const std::string* fxIdent = stringField(plugin, "fx_ident", error_);
    const std::string* displayName = stringField(plugin, "display_name", error_);
    const std::string* vendor = stringField(plugin, "vendor", error_);
    const std::string* productName = stringField(plugin, "product_name", error_);
    if (!fxIdent || !displayName || !vendor || !productName) {
        return std::nullopt;
    }
    // The four values go in by position and are all strings, so the order here must follow
    // FxPluginIdentity; a mix-up would still compile.
    return FxPluginIdentity{*fxIdent, *displayName, *vendor, *productName};
}

// Versions 7 and 8 always carry a state object; null is not allowed there.
std::optional<FxProcessorState> PresetReader::readProcessorState(const JsonValue* value) {
    const JsonObject* state = asObject(value);
    if (!state || !exactKeys(*state, kProcessorStateKeys, error_)) {
        return failUnlessExplained("processor_state must be an object");
    }
    const std::string* kindText = stringField(*state, "kind", error_);
    const std::string* base64 = stringField(*state, "base64", error_);
    const std::optional<FxProcessorStateKind> kind =
        kindText ? parseProcessorStateKind(*kindText) : std::nullopt;
    // A kind that is a string but not a known one leaves the error empty and gets the general
    // message. If either field is not a string, the message naming that field is kept.
    if (!kind || !base64) {
        return failUnlessExplained("invalid FX processor state kind");
    }
    // The base64 text is copied as it stands; it is not decoded in this step.
    return FxProcessorState{*kind, *base64};
}

// Null gives an absent band structure; an empty array a present, empty one, which the
// validator refuses.
std::optional<std::optional<std::vector<ReaEqBandType>>>
PresetReader::readBandTypes(const JsonValue* value) {
    if (isNull(value)) {
        // The wrapped empty value means "read, and absent". A plain nullopt here would report a
        // failure with no message.
        return std::optional<std::vector<ReaEqBandType>>();
    }
    const JsonArray* elements = asArray(value);
    if (!elements) {
        return fail("reaeq_band_types must be an array or null");
    }
    std::vector<ReaEqBandType> types;
    for (const JsonValue& element : *elements) {
        const std::string* text = std::get_if<std::string>(&element.data);
        if (!text) {
            return fail("ReaEQ band type must be a string");
        }
        const std::optional<ReaEqBandType> type = parseReaEqBandType(*text);
        if (!type) {
            return fail("unknown ReaEQ band type: " + *text);
        }
        types.push_back(*type);
    }
    return std::optional<std::vector<ReaEqBandType>>(std::move(types));
}

std::optional<FxTargetPresetMember> PresetReader::readMember(const JsonValue& value) {
    const JsonObject* object = std::get_if<JsonObject>(&value.data);
    if (!object) {
        return failUnlessExplained("member must be an object");
    }
    // The kind is read before the keys are checked, because it decides whether parameter_ident is
    // required or forbidden.
    const std::string* kindText = stringField(*object, "kind", error_);
    const std::optional<FxTargetPresetMemberKind> kind =
        kindText ? parseMemberKind(*kindText) : std::nullopt;
    if (!kind) {
        // This replaces what stringField() left, so a missing kind, a number and an unknown word
        // all read as "invalid member kind".
        return fail("invalid member kind");
    }
    const bool wet = *kind == FxTargetPresetMemberKind::Wet;
    if (!exactKeys(*object, wet ? KeySet(kWetMemberKeys) : KeySet(kParameterMemberKeys), error_)) {
        return std::nullopt;
    }
    static const std::string kNoIdent;
    // A Wet member points at a shared empty string, so the null test below means a failed read for
    // both kinds and the member ends with an empty identifier.
    const std::string* ident = wet ? &kNoIdent : stringField(*object, "parameter_ident", error_);
    const std::string* name = stringField(*object, "parameter_name", error_);
    const JsonObject* search = asObject(field(*object, "search"));
    // If the identifier or the name failed, its own message is kept; the text here shows only when
    // search alone is at fault.
    if (!ident || !name || !search) {
        return failUnlessExplained("search must be an object");
    }
    std::optional<PortableTargetSearchSetup> setup = readSearch(*search);
    if (!setup) {
        return std::nullopt;
    }
    return FxTargetPresetMember{*ident, *name, std::move(*setup), *kind};
}

std::optional<PortableTargetSearchSetup> PresetReader::readSearch(const JsonObject& search) {
    // Version 7 files still carry the Probe key, though their root has version 8's keys.
    const bool legacy = fileVersion_ != 8;
    if (!exactKeys(search, legacy ? KeySet(kLegacySearchKeys) : KeySet(kSearchKeys), error_)) {
        return std::nullopt;
    }
    const std::string* modeText = stringField(search, "active_mode", error_);
    const std::optional<TargetSearchMode> mode =
        modeText ? parseSearchMode(*modeText) : std::nullopt;
    if (!mode) {
        return fail("invalid active_mode");
    }
    PortableTargetSearchSetup setup;
    setup.activeMode = *mode;
    auto continuous = readContinuous(field(search, "continuous"));
    if (!continuous) {
        return std::nullopt;
    }
    setup.continuous = *continuous;
    const JsonValue* discrete = field(search, "discrete");
    // Null leaves the discrete setup absent. It is tested here because
    // parsePortableDiscreteSetup() refuses null.
    if (!isNull(discrete)) {
        setup.discrete = parsePortableDiscreteSetup(discrete);
        if (!setup.discrete) {
            return std::nullopt;
        }
        // Checked now and not only at the end: an active or dormant Probe replaces this setup
        // below, and a faulty one would then vanish before the final validation could see it.
        if (std::string message = validatePortableDiscreteSetup(*setup.discrete);
            !message.empty()) {
            return fail(std::move(message));
        }
    }
    // Comes last, since folding depends on the mode and may overwrite the discrete setup read
    // above.
    if (legacy && !foldLegacyProbe(field(search, "probe"), setup)) {
        return std::nullopt;
    }
    return setup;
}

std::optional<std::optional<PortableContinuousSearchSetup>>
PresetReader::readContinuous(const JsonValue* value) {
    if (isNull(value)) {
        return std::optional<PortableContinuousSearchSetup>();
    }
    const JsonObject* object = asObject(value);
    if (!object) {
        return fail("continuous must be an object or null");
    }
    if (!exactKeys(*object, kContinuousKeys, error_)) {
        return std::nullopt;
    }
    // All three are read before the test, so if minimum and center are both strings the message
    // names center.
    const std::optional<double> minimum = numberField(*object, "minimum", error_);
    const std::optional<double> maximum = numberField(*object, "maximum", error_);
    const std::optional<double> center = numberField(*object, "center", error_);
    if (!minimum || !maximum || !center) {
        return std::nullopt;
    }
    return std::optional<PortableContinuousSearchSetup>(
        PortableContinuousSearchSetup{*minimum, *maximum, *center});
}

// Reads the discrete block and the pair of a legacy Probe, which have the same form. It checks
// keys and types only; its callers apply validatePortableDiscreteSetup() to the result.
std::optional<PortableDiscreteSearchSetup>
PresetReader::parsePortableDiscreteSetup(const JsonValue* value) {
    const JsonObject* object = asObject(value);
    if (!object) {
        return failUnlessExplained("discrete setup must be an object");
    }
    if (!exactKeys(*object, kDiscreteKeys, error_)) {
        return std::nullopt;
    }
    const JsonObject* current = asObject(field(*object, "current"));
    const JsonArray* pills = asArray(field(*object, "pills"));
    // The keys were checked above, so a null pointer here means a value of another type. A wrong
    // key inside current keeps its own message.
    if (!current || !exactKeys(*current, kCurrentKeys, error_) || !pills) {
        return failUnlessExplained("invalid discrete current value or pills");
    }
    const std::optional<double> currentValue = numberField(*current, "value", error_);
    const std::string* currentLabel = stringField(*current, "formatted_label", error_);
    if (!currentValue || !currentLabel) {
        return std::nullopt;
    }
    PortableDiscreteSearchSetup setup;
    setup.currentValue = *currentValue;
    setup.currentFormattedLabel = *currentLabel;
    for (const JsonValue& element : *pills) {
        const JsonObject* pill = std::get_if<JsonObject>(&element.data);
        if (!pill) {
            return failUnlessExplained("pill must be an object");
        }
        if (!exactKeys(*pill, kPillKeys, error_)) {
            return std::nullopt;
        }
        const std::optional<double> pillValue = numberField(*pill, "value", error_);
        const std::optional<double> weight = numberField(*pill, "weight", error_);
        const std::string* label = stringField(*pill, "formatted_label", error_);
        if (!pillValue || !weight || !label) {
            return std::nullopt;
        }
        // Filled by position in the order value, weight, label. Value and weight are both doubles,
        // so swapping them would still compile.
        setup.pills.push_back({*pillValue, *weight, *label});
    }
    return setup;
}

// Versions 6 and 7 kept an A/B Probe beside the search setup: a state and a pair of two
// equally weighted values. An active or dormant Probe becomes the discrete setup; an
// ordinary one leaves the setup as it is. Either way the file reads as migrated.
bool PresetReader::foldLegacyProbe(const JsonValue* value, PortableTargetSearchSetup& search) {
    // A null Probe does not count as a migration: a version 6 file with nothing but null Probes
    // reads as unmigrated.
    if (isNull(value)) {
        return true;
    }
    const JsonObject* probe = asObject(value);
    if (!probe || !exactKeys(*probe, kProbeKeys, error_)) {
        failUnlessExplained("probe must be an object or null");
        return false;
    }
    const std::string* state = stringField(*probe, "probe_state", error_);
    std::optional<PortableDiscreteSearchSetup> pair =
        parsePortableDiscreteSetup(field(*probe, "pair"));
    // The order matters: the pair must exist before it is validated, and the count of two must
    // hold before the pills are indexed. Equal weights of 0 are refused by the tests above the
    // tolerance. An active or dormant Probe needs the discrete mode, since it becomes the discrete
    // setup; an ordinary one goes with either mode.
    const bool valid =
        state && isProbeState(*state) && pair && validatePortableDiscreteSetup(*pair).empty() &&
        pair->pills.size() == 2 && pair->pills[0].value != pair->pills[1].value &&
        pair->pills[0].weight > 0.0 && pair->pills[1].weight > 0.0 &&
        std::fabs(pair->pills[0].weight - pair->pills[1].weight) <= kProbeWeightTolerance &&
        (search.activeMode == TargetSearchMode::discrete || *state == "ordinary");
    if (!valid) {
        // The validator is asked only whether the pair is valid, so its message is not passed on;
        // a field reader's message is.
        failUnlessExplained("invalid legacy Probe setup");
        return false;
    }
    // An ordinary pair has been checked like the others, so a malformed one refuses the file
    // although its values are not used.
    if (*state != "ordinary") {
        // Replaces any discrete setup the file also had; the two are not merged.
        search.discrete = std::move(*pair);
    }
    migrated_ = true;
    return true;
}

} // namespace

std::optional<FxTargetPreset> deserializeFxTargetPresetJson(std::string_view json,
                                                            std::string& error, bool& migrated) {
    // Text left from an earlier call would be taken for the explanation of a new failure, so the
    // string is emptied before the reader gets it.
    error.clear();
    migrated = false;
    PresetReader reader(error);
    // Covers parsing and building alike, so running out of memory in either becomes an ordinary
    // refusal.
    try {
        std::optional<FxTargetPreset> preset = reader.read(json);
        // A refused file reports no migration: nothing was read from it.
        migrated = preset && reader.migrated();
        return preset;
    } catch (const std::bad_alloc&) {
        // The migrated flag is still false here, because it is set only after read() has returned.
        error = "JSON document does not fit in memory";
        return std::nullopt;
    }
}

} // namespace tonvik
