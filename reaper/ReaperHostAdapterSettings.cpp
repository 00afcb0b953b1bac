// The user's settings, in REAPER's global extension state (section "Tonvik"). A read never
// fails: anything missing, malformed or out of range gives the default, and always asks REAPER.
// A save checks the value first and writes nothing for a rejected one.

#include "model/NumberText.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperValueText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tonvik {

namespace {

// Stores each user setting as a short text under its own key and turns it back into a checked
// value on every read, with no cached copy in between. Reads pass through one function that treats
// missing and empty alike, then through a number, count or flag reader that supplies the default.
// Saves end in one writer, which also advances a process-wide counter. settingsKey builds on that
// counter, so a setting written around the writer would go unnoticed there.
constexpr const char* kSection = "Tonvik";
// These strings are the storage names on the user's machine. Changing one makes the value saved
// under the old name unreachable, and the setting falls back to its default.
constexpr const char* kListenRenderCapKey = "listen_render_cap_v1";
constexpr const char* kInitialContendersKey = "initial_contenders";
constexpr const char* kFurtherContendersKey = "further_contenders";
constexpr const char* kAuditionDiscardWarningKey = "audition_discard_warning";
constexpr const char* kMatchFadeDurationKey = "match_fade_duration_v1";
constexpr const char* kLowerQualityRenderingKey = "lower_quality_candidate_rendering";
constexpr const char* kVisualModeKey = "visual_mode";
constexpr const char* kDecisionConfirmationStyleKey = "decision_confirmation_style";

constexpr double kDefaultListenRenderCap = 8.0;
constexpr double kDefaultMatchFadeDuration = 0.25;
constexpr double kMaximumMatchFadeDuration = 2.0;
// Each default must also appear in its list below, as 4 and 8 do; otherwise a read could return a
// count that savePreparationCount refuses.
constexpr std::int32_t kDefaultInitialContenders = 4;
constexpr std::int32_t kDefaultFurtherContenders = 8;
constexpr std::array<std::int32_t, 4> kInitialContenders = {2, 4, 10, 20};
constexpr std::array<std::int32_t, 3> kFurtherContenders = {4, 8, 12};

// The stored text; none when REAPER cannot say or holds nothing.
std::optional<std::string> readSetting(const reaper_plugin_info_t& api, const char* key) {
    const auto get = reaperapi::fetch<reaperapi::GetExtState>(api);
    const char* value = get == nullptr ? nullptr : get(kSection, key);
    // REAPER answers an empty string for a key that was never set, so an empty stored value cannot
    // be told from a missing one and counts as none.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// The saves of every adapter of this process.
std::uint64_t& settingWrites() {
    static std::uint64_t writes = 0;
    return writes;
}

// The last argument of the call asks REAPER to persist the value, so it survives a restart. The
// counter moves only after the value was handed over, and also when the new text equals the old.
bool writeSetting(const reaper_plugin_info_t& api, const char* key, const std::string& text) {
    const auto set = reaperapi::fetch<reaperapi::SetExtState>(api);
    if (set == nullptr) {
        return false;
    }
    set(kSection, key, text.c_str(), true);
    ++settingWrites();
    return true;
}

// One number, white space around it allowed.
std::optional<double> readNumberSetting(const reaper_plugin_info_t& api, const char* key) {
    const std::optional<std::string> text = readSetting(api, key);
    const std::optional<double> value = text ? parseSpacedDouble(*text) : std::nullopt;
    // The finite check also drops an infinity or NaN, so callers need to test only their own
    // range.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

template <std::size_t N>
std::int32_t readCountSetting(const reaper_plugin_info_t& api, const char* key,
                              const std::array<std::int32_t, N>& allowed, std::int32_t fallback) {
    const std::optional<std::string> text = readSetting(api, key);
    for (const std::int32_t count : allowed) {
        // Compared as text and not as a number, so only the exact form written by a save matches:
        // "8" is accepted where 8 is allowed, while "08" or " 8" gives the fallback, as does a
        // count outside the list.
        if (text && *text == formatInteger(count)) {
            return count;
        }
    }
    return fallback;
}

// With a default of true only "0" gives false; "1", "no" or nothing at all gives true. Damaged
// text can therefore never flip a flag away from its default.
bool readFlagSetting(const reaper_plugin_info_t& api, const char* key, bool fallback) {
    const std::optional<std::string> text = readSetting(api, key);
    // Only the opposite of the default, written exactly, changes the answer.
    const char* opposite = fallback ? "0" : "1";
    return text && *text == opposite ? !fallback : fallback;
}

bool saveFlagSetting(const reaper_plugin_info_t& api, const char* key, bool value) {
    return writeSetting(api, key, value ? "1" : "0");
}

// Shared by the read and the save, so both accept the same range. Both ends belong to it: 0 and
// 2.0 pass, 2.5 and NaN do not.
bool validMatchFadeDuration(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= kMaximumMatchFadeDuration;
}

} // namespace

double ReaperHostAdapter::listenRenderCapSeconds() {
    const std::optional<double> seconds = readNumberSetting(api_, kListenRenderCapKey);
    // There is no upper bound, here or in the save. A stored 0 or negative number reads as 8
    // seconds.
    return seconds && *seconds > 0.0 ? *seconds : kDefaultListenRenderCap;
}

bool ReaperHostAdapter::saveListenRenderCapSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return false;
    }
    return writeSetting(api_, kListenRenderCapKey, formatDouble(seconds));
}

std::optional<std::uint64_t> ReaperHostAdapter::settingsKey() {
    // Both only grow, so their sum moves whenever either does.
    return settingWrites() + reaperapi::functionSetRevision().load(std::memory_order_relaxed);
}

std::int32_t ReaperHostAdapter::preparationCount(bool further) {
    return further ? readCountSetting(api_, kFurtherContendersKey, kFurtherContenders,
                                      kDefaultFurtherContenders)
                   : readCountSetting(api_, kInitialContendersKey, kInitialContenders,
                                      kDefaultInitialContenders);
}

bool ReaperHostAdapter::savePreparationCount(bool further, std::int32_t count) {
    const auto allowedIn = [count](const auto& allowed) {
        return std::find(allowed.begin(), allowed.end(), count) != allowed.end();
    };
    // The two lists differ, so the same count can be valid for one setting only: 2 and 20 are
    // accepted as initial counts but refused as further ones, while 4 is accepted for both.
    if (further ? !allowedIn(kFurtherContenders) : !allowedIn(kInitialContenders)) {
        return false;
    }
    return writeSetting(api_, further ? kFurtherContendersKey : kInitialContendersKey,
                        formatInteger(count));
}

bool ReaperHostAdapter::auditionDiscardWarningVisible() {
    return readFlagSetting(api_, kAuditionDiscardWarningKey, true);
}

bool ReaperHostAdapter::saveAuditionDiscardWarningVisible(bool visible) {
    return saveFlagSetting(api_, kAuditionDiscardWarningKey, visible);
}

double ReaperHostAdapter::matchFadeDurationSeconds() {
    const std::optional<double> seconds = readNumberSetting(api_, kMatchFadeDurationKey);
    // An out-of-range value is replaced by the default and not clamped: a stored 3 reads as 0.25,
    // not as 2.
    return seconds && validMatchFadeDuration(*seconds) ? *seconds : kDefaultMatchFadeDuration;
}

bool ReaperHostAdapter::saveMatchFadeDurationSeconds(double seconds) {
    if (!validMatchFadeDuration(seconds)) {
        return false;
    }
    // A negative zero is stored as 0.
    return writeSetting(api_, kMatchFadeDurationKey, formatDouble(seconds == 0.0 ? 0.0 : seconds));
}

bool ReaperHostAdapter::lowerQualityCandidateRendering() {
    return readFlagSetting(api_, kLowerQualityRenderingKey, false);
}

bool ReaperHostAdapter::saveLowerQualityCandidateRendering(bool enabled) {
    return saveFlagSetting(api_, kLowerQualityRenderingKey, enabled);
}

bool ReaperHostAdapter::visualModeEnabled() {
    return readFlagSetting(api_, kVisualModeKey, true);
}

bool ReaperHostAdapter::saveVisualModeEnabled(bool enabled) {
    return saveFlagSetting(api_, kVisualModeKey, enabled);
}

DecisionConfirmationStyle ReaperHostAdapter::decisionConfirmationStyle() {
    const std::optional<std::string> text = readSetting(api_, kDecisionConfirmationStyleKey);
    // An absent text compares unequal to both words, so it needs no test of its own. The word
    // "default", which a save writes for the standard style, is not looked for either and reaches
    // the last return like any unknown word.
    if (text == "prominent") {
        return DecisionConfirmationStyle::prominent;
    }
    if (text == "flashbang") {
        return DecisionConfirmationStyle::flashbang;
    }
    return DecisionConfirmationStyle::standard;
}

// The words for the two special styles must match those in decisionConfirmationStyle exactly, or a
// saved choice would read back as standard.
bool ReaperHostAdapter::saveDecisionConfirmationStyle(DecisionConfirmationStyle style) {
    switch (style) {
    case DecisionConfirmationStyle::standard:
        return writeSetting(api_, kDecisionConfirmationStyleKey, "default");
    case DecisionConfirmationStyle::prominent:
        return writeSetting(api_, kDecisionConfirmationStyleKey, "prominent");
    case DecisionConfirmationStyle::flashbang:
        return writeSetting(api_, kDecisionConfirmationStyleKey, "flashbang");
    }
    // Reached only by a value that is none of the three styles; nothing has been written then.
    return false;
}

} // namespace tonvik
