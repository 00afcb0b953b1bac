#include "runner/CrashState.h"

#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/projectstate/ReaperProjectState.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tonvik::host {

namespace fs = std::filesystem;

namespace {

// A value's line breaks and backslashes escaped, so that a stored text of many lines keeps to
// its one line.
std::string escaped(const std::string& value) {
    std::string text;
    for (const char c : value) {
        text += c == '\n'   ? std::string("\\n")
                : c == '\\' ? std::string("\\\\")
                            : std::string(1, c);
    }
    return text;
}

std::string unescaped(const std::string& text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            value += text[++i] == 'n' ? '\n' : text[i];
        } else {
            value += text[i];
        }
    }
    return value;
}

} // namespace

std::string stateText(const ProjectState& state) {
    std::string text;
    for (const auto& [key, value] : state.entries) {
        text += key + "\t" + escaped(value) + "\n";
    }
    return text;
}

ProjectState stateFrom(const fs::path& path) {
    ProjectState state;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            state.entries[line.substr(0, tab)] = unescaped(line.substr(tab + 1));
        }
    }
    return state;
}

namespace {

// A file the project names, relative to the work folder (the project folder's parent) where it
// lies inside it, so that two runs in two work folders name it alike.
std::string folderFile(const std::string& file, const std::string& folder) {
    const std::string work = fs::path(folder).parent_path().string() + "/";
    return file.starts_with(work) ? file.substr(work.size()) : file;
}

// What readProjectState leaves out and a reopened project must give back as well: every
// envelope's points and automation items and every track's items, and that no audition track
// reaches the outputs (outside a hand-off they keep only their own setup: no master send, no
// hardware output; the renders they hold stay retained for the run).
void addEnvelopesAndItems(ProjectState& state, const ReaProject& project,
                          const std::string& folder) {
    std::vector<const MediaTrack*> tracks{project.master};
    tracks.insert(tracks.end(), project.tracks.begin(), project.tracks.end());
    int index = 0;
    std::size_t auditionHeard = 0;
    std::string missing; // files items name that are not there: a kill may remove them
    std::error_code error;
    for (const MediaTrack* track : tracks) {
        const std::string name =
            track == project.master ? "master" : std::to_string(index++) + " " + track->name;
        if (track->strings.count(kAuditionRoleKey) != 0) {
            const bool heard =
                track->info.count("B_MAINSEND") != 0 && track->info.at("B_MAINSEND") != 0.0;
            auditionHeard += heard || !track->hardwareOutputs.empty() ? 1 : 0;
            continue;
        }
        for (std::size_t e = 0; e < track->envelopes.size(); ++e) {
            const TrackEnvelope& envelope = *track->envelopes[e];
            std::string points;
            for (const standin::EnvelopePoint& point : envelope.points) {
                points += "(" + stateNumber(point.time) + " " + stateNumber(point.value) + " " +
                          std::to_string(point.shape) + " " + stateNumber(point.tension) +
                          (point.selected ? " selected)" : ")");
            }
            const std::string key =
                "envelope " + name + "/" + std::to_string(e) + " " + envelope.chunkName;
            state.entries[key] = points.empty() ? "(no points)" : points;
            state.entries[key + "/automation items"] =
                std::to_string(envelope.automationItems.size());
        }
        std::string items;
        for (const MediaItem* item : track->items) {
            const MediaItem_Take* take =
                item->activeTake >= 0 &&
                        static_cast<std::size_t>(item->activeTake) < item->takes.size()
                    ? item->takes[static_cast<std::size_t>(item->activeTake)].get()
                    : nullptr;
            const char* file =
                take != nullptr && take->source != nullptr ? take->source->GetFileName() : nullptr;
            if (file != nullptr && *file != '\0' && !fs::exists(file, error)) {
                missing += (missing.empty() ? "" : ", ") + folderFile(file, folder);
            }
            items += "(" + stateNumber(item->info.at("D_POSITION")) + " " +
                     stateNumber(item->info.at("D_LENGTH")) + " " +
                     (take != nullptr ? stateNumber(take->info.at("D_VOL")) : "-") + " " +
                     folderFile(file != nullptr ? file : "", folder) + ")";
        }
        state.entries["items " + name] = items.empty() ? "(none)" : items;
    }
    state.entries["audition tracks/reaching the outputs"] = std::to_string(auditionHeard);
    state.entries["items/files gone"] = missing.empty() ? "(none)" : missing;
}

// The stored target list but the value each row last showed ("C" lines end in the value, as
// number, normalised number and label), which follows the project as a load reads it.
std::string targetListSetup(const std::string& text) {
    std::istringstream lines(text);
    std::string setup;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("C\t")) {
            std::size_t end = 0;
            for (int field = 0; field < 7 && end != std::string::npos; ++field) {
                end = line.find('\t', end + 1);
            }
            line = line.substr(0, end);
        }
        setup += line + "\n";
    }
    return setup;
}

// The extension's part of the project: the stored target list, vote histograms, Level Target,
// settings and any record, each as stored, under kStoredText.
void addExtensionState(ProjectState& state, const standin::ExtStateMap& extState) {
    for (const auto& [key, value] : extState) {
        if (key.first == kExtensionSection && !value.empty()) {
            state.entries[std::string(kStoredText) + key.second] =
                key.second == kAdjustTargetsKey ? targetListSetup(value) : value;
        }
    }
}

} // namespace

// The project as the crash harness compares it.
ProjectState crashState(const standin::ReaperStandin& host, const ReaProject& project,
                        const std::string& folder) {
    ProjectState state = readProjectState(host, project, folder);
    addEnvelopesAndItems(state, project, folder);
    addExtensionState(state, project.extState);
    return state;
}

// The records a restore gives back and clears: what the project held at the save but them is
// what the user's extension state was.
// Their keys end in "_restore_v" and the record's version.
bool restoreRecordKey(const std::string& key) {
    constexpr std::string_view kMark = "_restore_v";
    const std::size_t at = key.rfind(kMark);
    return at != std::string::npos && at + kMark.size() < key.size() &&
           key.find_first_not_of("0123456789", at + kMark.size()) == std::string::npos;
}

bool recordEntry(const std::string& key) {
    return key.starts_with(kStoredText) && restoreRecordKey(key.substr(kStoredText.size()));
}

// The records the project holds, by key, as "a, b" or "(none)".
std::string recordsIn(const ProjectState& state) {
    std::string records;
    for (const auto& [key, value] : state.entries) {
        if (recordEntry(key)) {
            records += (records.empty() ? "" : ", ") + key.substr(kStoredText.size());
        }
    }
    return records.empty() ? "(none)" : records;
}

} // namespace tonvik::host
