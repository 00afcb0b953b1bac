/*
 * Checks the user settings kept as text in REAPER's global extended state under one section: how
 * stored text is read, what a save writes, and what happens when the host lacks the functions for
 * it. Each table row pairs a key and a text with a lambda that calls the matching adapter method.
 * The loops put a known text under the key, make the call and compare the result. Rows share one
 * simulated host, so each has to set its own starting text.
 */
#include "ReaperScene.h"

#include <functional>

namespace tonvik::test {
namespace {

using ReaperSettingsTest = ReaperScene;

struct StoredSettingCase {
    const char* key;
    const char* stored; // null: nothing stored
    // Flags, counts and the style are all turned into double, so one table and one comparison
    // serve every reader.
    std::function<double(HostAdapter&)> read;
    double expected;
};

double asNumber(bool value) {
    return value ? 1.0 : 0.0;
}

TEST_F(ReaperSettingsTest, ReadsAcceptOnlyTheirTextsAndOtherwiseGiveTheDefault) {
    const auto cap = [](HostAdapter& a) { return a.listenRenderCapSeconds(); };
    const auto fade = [](HostAdapter& a) { return a.matchFadeDurationSeconds(); };
    // The flag picks the setting: false reads the initial contenders and true the further ones,
    // which have different defaults and accept different counts.
    const auto initial = [](HostAdapter& a) { return double(a.preparationCount(false)); };
    const auto further = [](HostAdapter& a) { return double(a.preparationCount(true)); };
    const auto warning = [](HostAdapter& a) { return asNumber(a.auditionDiscardWarningVisible()); };
    const auto lower = [](HostAdapter& a) { return asNumber(a.lowerQualityCandidateRendering()); };
    const auto visual = [](HostAdapter& a) { return asNumber(a.visualModeEnabled()); };
    // The number is the enumerator's own value, so the expected 0, 1 and 2 in the table depend on
    // the order in which the styles are declared.
    const auto style = [](HostAdapter& a) { return double(a.decisionConfirmationStyle()); };

    // Seconds are parsed as numbers: space around them is ignored, but the whole text must be a
    // finite number in range, above 0 for the cap and 0 to 2 for the fade. Counts have to match an
    // accepted text exactly, so " 10" and "010" give the default. A flag leaves its default for
    // one text alone: "0" where it is on by default, "1" where it is off.
    const std::vector<StoredSettingCase> cases = {
        {"listen_render_cap_v1", nullptr, cap, 8.0},
        {"listen_render_cap_v1", "12.5", cap, 12.5},
        {"listen_render_cap_v1", " 12.5 \n", cap, 12.5},
        {"listen_render_cap_v1", "0", cap, 8.0},
        {"listen_render_cap_v1", "-1", cap, 8.0},
        {"listen_render_cap_v1", "abc", cap, 8.0},
        {"listen_render_cap_v1", "12.5x", cap, 8.0},
        {"listen_render_cap_v1", "inf", cap, 8.0},
        {"match_fade_duration_v1", nullptr, fade, 0.25},
        {"match_fade_duration_v1", "2", fade, 2.0},
        {"match_fade_duration_v1", "0", fade, 0.0},
        {"match_fade_duration_v1", "2.01", fade, 0.25},
        {"match_fade_duration_v1", "-0.1", fade, 0.25},
        {"initial_contenders", nullptr, initial, 4},
        {"initial_contenders", "20", initial, 20},
        {"initial_contenders", "2", initial, 2},
        {"initial_contenders", "8", initial, 4},
        {"initial_contenders", " 10", initial, 4},
        {"initial_contenders", "010", initial, 4},
        {"initial_contenders", "10.0", initial, 4},
        {"further_contenders", nullptr, further, 8},
        {"further_contenders", "12", further, 12},
        {"further_contenders", "4", further, 4},
        {"further_contenders", "2", further, 8},
        {"audition_discard_warning", nullptr, warning, 1},
        {"audition_discard_warning", "0", warning, 0},
        {"audition_discard_warning", "false", warning, 1},
        {"lower_quality_candidate_rendering", nullptr, lower, 0},
        {"lower_quality_candidate_rendering", "1", lower, 1},
        {"lower_quality_candidate_rendering", "true", lower, 0},
        {"visual_mode", nullptr, visual, 1},
        {"visual_mode", "0", visual, 0},
        {"visual_mode", "00", visual, 1},
        {"decision_confirmation_style", nullptr, style, 0},
        {"decision_confirmation_style", "prominent", style, 1},
        {"decision_confirmation_style", "flashbang", style, 2},
        {"decision_confirmation_style", "Prominent", style, 0},
        {"decision_confirmation_style", "default", style, 0},
    };
    for (const StoredSettingCase& c : cases) {
        // Written for every row, because the rows before it may have left another text under the
        // same key.
        host.setGlobalExtState("Tonvik", c.key, c.stored == nullptr ? "" : c.stored);
        EXPECT_DOUBLE_EQ(c.read(*adapter), c.expected)
            << c.key << " = " << (c.stored == nullptr ? "(none)" : c.stored);
    }
}

// One save and the text it has to leave behind. The same null pointer also tells the loop that the
// save must return false.
struct SaveCase {
    const char* key;
    std::function<bool(HostAdapter&)> save;
    const char* stored; // null: refused, nothing written
};

TEST_F(ReaperSettingsTest, SavesCheckTheValueAndPersistTheStoredForm) {
    // Seconds are written with enough digits to read back as the same double, hence the long text
    // for 0.1 while 8.0 stays "8". Negative zero passes the range check and is stored without its
    // sign.
    const std::vector<SaveCase> cases = {
        {"listen_render_cap_v1", [](HostAdapter& a) { return a.saveListenRenderCapSeconds(8.0); },
         "8"},
        {"listen_render_cap_v1", [](HostAdapter& a) { return a.saveListenRenderCapSeconds(0.1); },
         "0.10000000000000001"},
        {"listen_render_cap_v1", [](HostAdapter& a) { return a.saveListenRenderCapSeconds(0.0); },
         nullptr},
        {"match_fade_duration_v1",
         [](HostAdapter& a) { return a.saveMatchFadeDurationSeconds(-0.0); }, "0"},
        {"match_fade_duration_v1",
         [](HostAdapter& a) { return a.saveMatchFadeDurationSeconds(2.5); }, nullptr},
        {"initial_contenders", [](HostAdapter& a) { return a.savePreparationCount(false, 3); },
         nullptr},
        {"initial_contenders", [](HostAdapter& a) { return a.savePreparationCount(false, 10); },
         "10"},
        {"further_contenders", [](HostAdapter& a) { return a.savePreparationCount(true, 12); },
         "12"},
        {"further_contenders", [](HostAdapter& a) { return a.savePreparationCount(true, 2); },
         nullptr},
        {"audition_discard_warning",
         [](HostAdapter& a) { return a.saveAuditionDiscardWarningVisible(false); }, "0"},
        {"lower_quality_candidate_rendering",
         [](HostAdapter& a) { return a.saveLowerQualityCandidateRendering(true); }, "1"},
        {"visual_mode", [](HostAdapter& a) { return a.saveVisualModeEnabled(true); }, "1"},
        {"decision_confirmation_style",
         [](HostAdapter& a) {
             // The standard style is stored under the text "default", which the reading test maps
             // to style 0.
             return a.saveDecisionConfirmationStyle(DecisionConfirmationStyle::standard);
         },
         "default"},
        {"decision_confirmation_style",
         [](HostAdapter& a) {
             return a.saveDecisionConfirmationStyle(DecisionConfirmationStyle::flashbang);
         },
         "flashbang"},
        {"decision_confirmation_style",
         [](HostAdapter& a) {
             // 3 is one past flashbang, which reads as 2, so there is no style text to store and
             // the save has to refuse.
             return a.saveDecisionConfirmationStyle(static_cast<DecisionConfirmationStyle>(3));
         },
         nullptr},
    };
    for (const SaveCase& c : cases) {
        // Starts with a marker text that is not persisted. A refused save then shows in both the
        // text and the persisted flag, and an accepted one has to change both.
        host.setGlobalExtState("Tonvik", c.key, "untouched", false);
        EXPECT_EQ(c.save(*adapter), c.stored != nullptr) << c.key;
        EXPECT_EQ(host.globalExtState("Tonvik", c.key), c.stored ? c.stored : "untouched") << c.key;
        EXPECT_EQ(host.globalExtStatePersisted("Tonvik", c.key), c.stored != nullptr) << c.key;
    }

    // Without the write function a save reports failure instead of pretending to have stored the
    // value.
    host.removeFunction("SetExtState");
    EXPECT_FALSE(adapter->saveVisualModeEnabled(false));
    host.removeFunction("GetExtState");
    // Set directly in the simulated host, so a "0" is there to be found; without the read function
    // the adapter still answers with the default, on.
    host.setGlobalExtState("Tonvik", "visual_mode", "0");
    EXPECT_TRUE(adapter->visualModeEnabled());
}

} // namespace
} // namespace tonvik::test
