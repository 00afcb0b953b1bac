/*
 * Serves the adapter's settings from memory: getters return fields of the shared `settings` object
 * and savers overwrite them, so a saved value is what the next getter gives back. Calls are
 * entered under the public method's own name, and the Call lives until the method or helper
 * returns. A failing call makes a saver return false and leave its field alone, while the getters
 * over `settings` still return the stored value. The listen-window candidates differ: they belong
 * to the active project and come back empty on failure.
 */
#include "tests/support/FakeHostAdapter.h"

namespace tonvik::fake {

// --- Settings ---

template <typename T> T FakeHostAdapter::readSetting(const char* name, const T& setting) {
    // The Call is held but not asked whether it fails, since a plain T leaves no room to report a
    // failure.
    const Call call = enter(name);
    return setting;
}

// T is deduced from both the field and the value, so the two types must match exactly: an int
// passed for a double field does not compile. The value is stored as given, with no range check.
template <typename T> bool FakeHostAdapter::storeSetting(const char* name, T& setting, T value) {
    const Call call = enter(name);
    if (call.fails()) {
        return false;
    }
    setting = value;
    return true;
}

ListenWindowCandidates FakeHostAdapter::listenWindowCandidates() {
    const Call call = enter("listenWindowCandidates");
    if (call.fails()) {
        return {};
    }
    return activeProject().listenWindowCandidates;
}

double FakeHostAdapter::listenRenderCapSeconds() {
    return readSetting("listenRenderCapSeconds", settings.listenRenderCapSeconds);
}

std::int32_t FakeHostAdapter::preparationCount(bool further) {
    const Call call = enter("preparationCount");
    return further ? settings.furtherContenders : settings.initialContenders;
}

// The conditional below yields the field itself and not a copy, so the assignment lands in the one
// `further` picks: (true, 3) sets furtherContenders to 3 and leaves initialContenders as it was.
bool FakeHostAdapter::savePreparationCount(bool further, std::int32_t count) {
    const Call call = enter("savePreparationCount");
    if (call.fails()) {
        return false;
    }
    (further ? settings.furtherContenders : settings.initialContenders) = count;
    return true;
}

bool FakeHostAdapter::auditionDiscardWarningVisible() {
    return readSetting("auditionDiscardWarningVisible", settings.auditionDiscardWarning);
}

bool FakeHostAdapter::saveAuditionDiscardWarningVisible(bool visible) {
    return storeSetting("saveAuditionDiscardWarningVisible", settings.auditionDiscardWarning,
                        visible);
}

bool FakeHostAdapter::saveListenRenderCapSeconds(double seconds) {
    return storeSetting("saveListenRenderCapSeconds", settings.listenRenderCapSeconds, seconds);
}

double FakeHostAdapter::matchFadeDurationSeconds() {
    return readSetting("matchFadeDurationSeconds", settings.matchFadeDurationSeconds);
}

bool FakeHostAdapter::saveMatchFadeDurationSeconds(double seconds) {
    return storeSetting("saveMatchFadeDurationSeconds", settings.matchFadeDurationSeconds, seconds);
}

bool FakeHostAdapter::lowerQualityCandidateRendering() {
    return readSetting("lowerQualityCandidateRendering", settings.lowerQualityCandidateRendering);
}

bool FakeHostAdapter::saveLowerQualityCandidateRendering(bool enabled) {
    return storeSetting("saveLowerQualityCandidateRendering",
                        settings.lowerQualityCandidateRendering, enabled);
}

bool FakeHostAdapter::visualModeEnabled() {
    return readSetting("visualModeEnabled", settings.visualMode);
}

bool FakeHostAdapter::saveVisualModeEnabled(bool enabled) {
    return storeSetting("saveVisualModeEnabled", settings.visualMode, enabled);
}

DecisionConfirmationStyle FakeHostAdapter::decisionConfirmationStyle() {
    return readSetting("decisionConfirmationStyle", settings.decisionConfirmationStyle);
}

bool FakeHostAdapter::saveDecisionConfirmationStyle(DecisionConfirmationStyle style) {
    return storeSetting("saveDecisionConfirmationStyle", settings.decisionConfirmationStyle, style);
}

} // namespace tonvik::fake
