// Registrations, timers and commands of the simulated host.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tonvik::standin {

namespace {

// Keeps what a plug-in registers with the simulated host and runs commands and timers through it.
// registerName adds to and removes from one ordered list; runCommand and pumpTimers work on copies
// that registered takes from it, so hooks and timers run in registration order. A command passes
// the hookcommand2 hooks, then the hookcommand hooks, and if none takes it, it is logged and may
// move the transport. The served functions reach this state through a StandinCall, and the three
// getters answer zero when that call fails.
constexpr std::array<std::string_view, 6> kRegistrationNames = {
    "custom_action", "projectconfig", "hookcommand2", "hookcommand", "hookcustommenu", "timer"};

void mainOnCommand(int command, int flag) {
    StandinCall call("Main_OnCommand");
    if (!call.failed()) {
        call.host().runCommand(command, flag);
    }
}

int getPlayState() {
    StandinCall call("GetPlayState");
    return call.failed() ? 0 : call.host().playState;
}

double getPlayPosition() {
    StandinCall call("GetPlayPosition");
    return call.failed() ? 0.0 : call.host().playPosition;
}

double getCursorPosition() {
    StandinCall call("GetCursorPosition");
    return call.failed() ? 0.0 : call.host().cursorPosition;
}

} // namespace

void ReaperStandin::serveCommands() {
    serve<reaperapi::Main_OnCommand>(&mainOnCommand);
    serve<reaperapi::GetPlayState>(&getPlayState);
    serve<reaperapi::GetPlayPosition>(&getPlayPosition);
    serve<reaperapi::GetCursorPosition>(&getCursorPosition);
}

int ReaperStandin::registerName(const char* name, void* info) {
    StandinCall call("Register");
    if (name == nullptr) {
        return 0;
    }
    const std::string_view text = name;
    // Logged before every check but the null one, so the log also holds failed calls, unknown
    // names and removals with their '-'.
    registrationLog_.emplace_back(text);
    if (call.failed()) {
        return 0;
    }
    if (text.starts_with('-')) {
        // Name and pointer must both match: "-timer" with pointer p removes one ("timer", p)
        // entry, so a pair registered twice takes two removals.
        const auto found =
            std::find(registrations_.begin(), registrations_.end(),
                      std::pair<std::string, void*>(std::string(text.substr(1)), info));
        if (found == registrations_.end()) {
            return 0;
        }
        registrations_.erase(found);
        customActionIds_.erase(info);
        return 1;
    }
    if (info == nullptr || std::find(kRegistrationNames.begin(), kRegistrationNames.end(), text) ==
                               kRegistrationNames.end()) {
        return 0;
    }
    registrations_.emplace_back(std::string(text), info);
    if (text != "custom_action") {
        return 1;
    }
    const char* actionId = static_cast<const custom_action_register_t*>(info)->idStr;
    // The counter's value is used only for a new id. If it stands at 7, the first id gets 7 and
    // the counter moves to 8; registering that id again, even after a removal, gives 7.
    const auto known =
        commandNumbers_.try_emplace(actionId == nullptr ? "" : actionId, nextCommandId_);
    if (known.second) {
        ++nextCommandId_;
    }
    customActionIds_[info] = known.first->second;
    return known.first->second;
}

int ReaperStandin::namedCommandLookup(std::string_view actionId) const {
    for (const auto& [info, id] : customActionIds_) {
        // The id is read from the registered struct at each lookup, so the struct must outlive its
        // registration.
        const char* registeredId = static_cast<const custom_action_register_t*>(info)->idStr;
        if (registeredId != nullptr && actionId == registeredId) {
            return id;
        }
    }
    return 0;
}

int ReaperStandin::registrationCount(std::string_view name) const {
    return static_cast<int>(
        std::count_if(registrations_.begin(), registrations_.end(),
                      [name](const auto& entry) { return entry.first == name; }));
}

std::vector<void*> ReaperStandin::registered(std::string_view name) const {
    std::vector<void*> infos;
    for (const auto& [registeredName, info] : registrations_) {
        if (registeredName == name) {
            infos.push_back(info);
        }
    }
    return infos;
}

void ReaperStandin::pumpTimers() {
    // A timer may unregister itself while it runs.
    for (void* info : registered("timer")) {
        // The list is read again before each call: if timer A unregisters timer B, B is skipped,
        // while a timer added during the pass waits for the next one.
        const std::vector<void*> still = registered("timer");
        if (std::find(still.begin(), still.end(), info) != still.end()) {
            reinterpret_cast<reaperapi::TimerCallback>(info)();
        }
    }
}

void ReaperStandin::runCommand(int command, int flag) {
    for (void* info : registered("hookcommand2")) {
        // A hook that returns true takes the command, which then reaches neither the log nor the
        // transport.
        if (reinterpret_cast<reaperapi::HookCommand2>(info)(&mainSection_, command, 0, 0, 0,
                                                            nullptr)) {
            return;
        }
    }
    for (void* info : registered("hookcommand")) {
        if (reinterpret_cast<reaperapi::HookCommand>(info)(command, flag)) {
            return;
        }
    }
    executedCommands_.push_back(command);
    // Play from stopped starts at the edit cursor, as in REAPER.
    if ((command == reaperapi::kTransportPlayStop || command == reaperapi::kTransportPlay) &&
        playState == 0) {
        // Must run before playState changes below, because the condition needs the old state. A
        // play command sent while already playing leaves the position alone.
        playPosition = cursorPosition;
    }
    if (command == reaperapi::kTransportPlayStop) {
        playState = playState == 0 ? 1 : 0;
    } else if (command == reaperapi::kTransportPlay) {
        playState = 1;
    } else if (command == reaperapi::kTransportStop) {
        playState = 0;
    } else if (command == reaperapi::kRenderWithLastSettings) {
        renderProject(activeProject());
    }
}

} // namespace tonvik::standin
