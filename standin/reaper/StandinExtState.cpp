// Global and per-project extension state of the simulated host, with REAPER's buffer
// semantics: a value that does not fit is cut and NUL-terminated.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>
#include <cstring>

namespace tonvik::standin {

namespace {

// Extension state lives in two stores, both keyed by the pair of section and key: one global,
// whose entries also carry a persist flag, and one in each project. The handlers reject failed
// calls and null names, then work through the ReaperStandin members or directly on the project's
// map. The stores treat empty text differently: a project key set to empty text is removed, while
// a global key keeps its empty value. Changes to project state end in touch, changes to global
// state do not.
const char* getExtState(const char* section, const char* key) {
    StandinCall call("GetExtState");
    if (call.failed() || section == nullptr || key == nullptr) {
        return "";
    }
    ReaperStandin& host = call.host();
    // A pointer into the stored value, valid until the next change, as REAPER's is.
    static std::string answer;
    // The static string is overwritten by the next lookup, so a caller who needs two values must
    // copy the first. A missing key and a stored empty value both read as "".
    answer = host.globalExtState(section, key).value_or(std::string());
    return answer.c_str();
}

// A null value is ignored here, whereas setProjExtState takes null as empty text and so removes
// the key.
void setExtState(const char* section, const char* key, const char* value, bool persist) {
    StandinCall call("SetExtState");
    if (call.failed() || section == nullptr || key == nullptr || value == nullptr) {
        return;
    }
    call.host().setGlobalExtState(section, key, value, persist);
}

int getProjExtState(ReaProject* project, const char* section, const char* key, char* value,
                    int valueSize) {
    StandinCall call("GetProjExtState");
    // Emptied before anything can fail, so the early returns below leave no old text in the
    // caller's buffer.
    copyToBuffer({}, value, valueSize);
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr || section == nullptr || key == nullptr) {
        return 0;
    }
    // With this switch on, the whole buffer is filled and no NUL is written: a size of 4 gives
    // "xxxx" and the answer 4. It comes before the lookup, so a missing key behaves the same way.
    if (call.host().projectStateOverflows && value != nullptr && valueSize > 0) {
        std::memset(value, 'x', static_cast<std::size_t>(valueSize));
        return valueSize;
    }
    const auto found = resolved->extState.find({section, key});
    if (found == resolved->extState.end()) {
        return 0;
    }
    copyToBuffer(found->second, value, valueSize);
    // The switch decides what a cut value reports. For 10 stored characters and a buffer of 5,
    // four are copied; the answer is 4 with the switch on and 10 with it off. Without a usable
    // buffer it is the full length either way.
    const bool copiedLength = call.host().readings.projExtStateAnswersCopiedLength;
    return static_cast<int>(
        copiedLength && value != nullptr && valueSize > 0
            ? std::min(found->second.size(), static_cast<std::size_t>(valueSize - 1))
            : found->second.size());
}

// An empty key removes the whole section, an empty value the key; the answer is the size of
// what the section holds afterwards.
int setProjExtState(ReaProject* project, const char* section, const char* key, const char* value) {
    StandinCall call("SetProjExtState");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr || section == nullptr) {
        // Negative, so that failure differs from 0, the answer for a section that holds nothing.
        return -1;
    }
    if (key == nullptr || *key == '\0') {
        // Entries are matched on the section half of their key pair, so other sections keep
        // theirs.
        std::erase_if(resolved->extState,
                      [section](const auto& entry) { return entry.first.first == section; });
        // Needed on this path only, since setProjectExtState touches the project itself.
        call.host().touch(resolved);
    } else {
        call.host().setProjectExtState(resolved, section, key, value == nullptr ? "" : value);
    }
    // Counts key and value lengths, without section names or terminators: "a" with "xyz" and "bc"
    // with "1" give 4 + 3 = 7.
    std::size_t size = 0;
    for (const auto& [name, text] : resolved->extState) {
        if (name.first == section) {
            size += name.second.size() + text.size();
        }
    }
    return static_cast<int>(size);
}

} // namespace

void ReaperStandin::serveExtState() {
    serve<reaperapi::GetExtState>(&getExtState);
    serve<reaperapi::SetExtState>(&setExtState);
    serve<reaperapi::GetProjExtState>(&getProjExtState);
    serve<reaperapi::SetProjExtState>(&setProjExtState);
}

// Answers a copy, and nullopt for a missing key, which lets callers tell it from a key stored with
// empty text.
std::optional<std::string> ReaperStandin::globalExtState(const std::string& section,
                                                         const std::string& key) const {
    const auto found = globalExtState_.find({section, key});
    if (found == globalExtState_.end()) {
        return std::nullopt;
    }
    return found->second.value;
}

// False covers both a missing key and one stored without the flag.
bool ReaperStandin::globalExtStatePersisted(const std::string& section,
                                            const std::string& key) const {
    const auto found = globalExtState_.find({section, key});
    return found != globalExtState_.end() && found->second.persist;
}

// Replaces value and flag together, so storing a key again with persist false clears an earlier
// true.
void ReaperStandin::setGlobalExtState(const std::string& section, const std::string& key,
                                      std::string value, bool persist) {
    globalExtState_[{section, key}] = GlobalValue{std::move(value), persist};
}

// The project is followed unchecked and must be a live one, not the null that API callers may pass
// for the current project.
std::optional<std::string> ReaperStandin::projectExtState(ReaProject* project,
                                                          const std::string& section,
                                                          const std::string& key) const {
    const auto found = project->extState.find({section, key});
    if (found == project->extState.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ReaperStandin::setProjectExtState(ReaProject* project, const std::string& section,
                                       const std::string& key, std::string value) {
    // An empty value removes the key, as in REAPER.
    if (value.empty()) {
        project->extState.erase({section, key});
    } else {
        project->extState[{section, key}] = std::move(value);
    }
    // The project is touched even when the value is unchanged or the removed key was not there.
    touch(project);
}

} // namespace tonvik::standin
