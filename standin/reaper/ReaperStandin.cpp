/*
 * Sets up the one simulated host of a process and carries each C call made to it. The constructor
 * fills a table of function pointers by name, and the host's record reaches that table through
 * free functions that find the host by a global pointer, as C functions have no context. A
 * StandinCall brackets a call: beginCall counts and logs it and tells whether it must fail,
 * endCall then runs the actions that fell due. Faults queued beforehand by tests decide both.
 */
#include "standin/reaper/ReaperStandin.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace tonvik::standin {

namespace {

ReaperStandin* g_current = nullptr;

int registerThroughRecord(const char* name, void* info) {
    return ReaperStandin::current().registerName(name, info);
}

// Declared ahead because the constructor stores its address, while its body needs current().
void* getFuncThroughRecord(const char* name);

} // namespace

ReaperStandin::ReaperStandin() {
    assert(g_current == nullptr && "one simulated host at a time");
    g_current = this;
    api_.caller_version = kReaperPluginVersion;
    api_.hwnd_main = nullptr;
    api_.Register = &registerThroughRecord;
    api_.GetFunc = &getFuncThroughRecord;
    serveProjects();
    serveExtState();
    serveUndo();
    serveTracks();
    serveSends();
    serveFx();
    serveFxText();
    serveFxConfig();
    serveCommands();
    serveFxChain();
    serveItems();
    serveEnvelopes();
    serveEnvelopePoints();
    serveTrackChunks();
    serveTrackItems();
    serveTrackList();
    serveRender();
    serveNormalization();
    serveTransport();
    serveTrackEdits();
    serveItemChunks();
    serveTempo();
    serveDialogs();
    serveWindows();
    makeResourceFolder();
    // Comes last, once the table is full; every later change to the table is followed by the same
    // call.
    reaperapi::functionSetChanged();
}

ReaperStandin::~ReaperStandin() {
    // With an error code, a folder that cannot be removed does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(resourcePath_, ignored);
    g_current = nullptr;
    reaperapi::functionSetChanged();
}

void ReaperStandin::makeResourceFolder() {
    static int made = 0;
    // The process id keeps parallel test runs apart, the counter successive hosts of one run: the
    // second host of process 4321 gets "tonvik-standin-4321-2".
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tonvik-standin-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(folder);
    resourcePath_ = folder.string();
}

ReaperStandin& ReaperStandin::current() {
    assert(g_current != nullptr);
    return *g_current;
}

namespace {

void* getFuncThroughRecord(const char* name) {
    ReaperStandin& host = ReaperStandin::current();
    if (name == nullptr || !host.hasFunction(name)) {
        return nullptr;
    }
    return host.function(name);
}

} // namespace

void* ReaperStandin::function(std::string_view name) const {
    const auto found = functions_.find(name);
    return found == functions_.end() ? nullptr : found->second;
}

void ReaperStandin::removeFunction(std::string_view name) {
    const auto found = functions_.find(name);
    if (found != functions_.end()) {
        functions_.erase(found);
        reaperapi::functionSetChanged();
    }
}

bool ReaperStandin::hasFunction(std::string_view name) const {
    return functions_.find(name) != functions_.end();
}

int ReaperStandin::callCount(std::string_view name) const {
    // One name may stand at more than one address (a literal of each file).
    int count = 0;
    for (const auto& [literal, calls] : callCounts_) {
        if (name == literal) {
            count += calls;
        }
    }
    return count;
}

// The counts by name stay, so callCount still covers the calls made before the clearing.
void ReaperStandin::clearCallLog() {
    calls_.clear();
    callLog_.clear();
    callsSinceClear_ = 0;
}

void ReaperStandin::setCallLogWindow(std::size_t names) {
    callLogWindow_ = names;
    if (calls_.size() > names) {
        calls_.erase(calls_.begin(), calls_.end() - static_cast<std::ptrdiff_t>(names));
        callLog_.clear();
    }
}

const std::vector<std::string>& ReaperStandin::callLog() const {
    // callLog_ mirrors the front of calls_, so only names logged since the last read are
    // converted. Whatever drops names from the front of calls_ must clear callLog_ too, or old
    // texts would stand at the wrong places.
    callLog_.reserve(calls_.size());
    for (std::size_t k = callLog_.size(); k < calls_.size(); ++k) {
        callLog_.emplace_back(calls_[k]);
    }
    return callLog_;
}

// Each fault keeps its own countdown from the moment it is queued: with nth 1 and nth 3 for one
// function, its first call fails, the second passes and the third fails.
void ReaperStandin::failCall(std::string function, int nth) {
    faults_.push_back({std::move(function), nth, {}});
}

void ReaperStandin::afterCall(std::string function, int nth, std::function<void()> action) {
    faults_.push_back({std::move(function), nth, std::move(action)});
}

void ReaperStandin::switchProjectAfterCall(std::string function, int nth, ReaProject* project) {
    afterCall(std::move(function), nth, [this, project] { selectProject(project); });
}

bool ReaperStandin::beginCall(const char* name) {
    // Keyed by the pointer, not the text, so the name must outlive the host, as a literal does.
    ++callCounts_[name];
    ++callsSinceClear_;
    if (!callLogWindow_) {
        calls_.push_back(name);
    } else if (*callLogWindow_ > 0) {
        // Trimmed by half a window at a time, so that a call costs the same however long the run.
        calls_.push_back(name);
        // With a window of 100 the log grows to 200 names and is cut to the latest 100, so a read
        // may find up to 199.
        if (calls_.size() >= 2 * *callLogWindow_) {
            calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(
                                                              calls_.size() - *callLogWindow_));
            callLog_.clear();
        }
    }
    if (faults_.empty()) {
        return false;
    }
    const std::string_view function = name;
    bool fail = false;
    for (auto fault = faults_.begin(); fault != faults_.end();) {
        if (!fault->function.empty() && fault->function != function) {
            ++fault;
            continue;
        }
        // Matching calls count down whether or not another fault makes them fail, and several
        // faults may fall due on one call.
        if (--fault->remaining > 0) {
            ++fault;
            continue;
        }
        if (fault->action) {
            pendingActions_.push_back(std::move(fault->action));
        } else {
            fail = true;
        }
        fault = faults_.erase(fault);
    }
    return fail;
}

void ReaperStandin::endCall() {
    if (pendingActions_.empty()) {
        return;
    }
    std::vector<std::function<void()>> actions;
    // Swapped out first: an action may itself call host functions, whose endCall would otherwise
    // run the same actions again. Actions must not throw, as this runs in StandinCall's
    // destructor.
    actions.swap(pendingActions_);
    for (const std::function<void()>& action : actions) {
        action();
    }
}

void copyToBuffer(std::string_view text, char* buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) {
        return;
    }
    // One byte is kept for the terminator: "Master" into 4 bytes gives "Mas". The cut counts
    // bytes, so it can split a UTF-8 character.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(bufferSize - 1));
    if (length > 0) {
        std::memcpy(buffer, text.data(), length);
    }
    buffer[length] = '\0';
}

} // namespace tonvik::standin
