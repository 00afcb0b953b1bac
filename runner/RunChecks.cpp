/*
 * Turns a simulated project into a flat map of text entries, so that two moments of a run can be
 * compared key by key. readProjectState gathers tracks, render settings, transport and files under
 * keys with fixed prefixes, and stateDifference lists what changed, leaving out chosen prefixes.
 * parameterEntryKey builds its keys with the same helpers as the reader, so a caller can address
 * one parameter's entry. Renaming a prefix therefore affects every caller that excludes it.
 */
#include "runner/RunChecks.h"

#include "reaper/audition/ReaperAuditionTrack.h"

#include <filesystem>
#include <set>
#include <sstream>

namespace tonvik::host {

namespace {

// The slot number keeps two FX of the same name on one track apart, as in "fx 1 Drums/0 EQ" and
// "fx 1 Drums/1 EQ".
std::string fxEntryKey(const std::string& trackName, std::size_t fx, const standin::Fx& record) {
    return "fx " + trackName + "/" + std::to_string(fx) + " " + record.name;
}

// The name must be unique within the project, since a second track under the same name would
// overwrite the first one's entries.
void addTrack(ProjectState& state, const MediaTrack& track, const std::string& name) {
    for (const auto& [key, value] : track.info) {
        state.entries["track " + name + "/" + key] = stateNumber(value);
    }
    for (std::size_t s = 0; s < track.sends.size(); ++s) {
        const standin::Send& send = track.sends[s];
        const std::string key = "routing " + name + "/send " + std::to_string(s);
        state.entries[key] = send.destination == nullptr ? "?" : send.destination->name;
        for (const auto& [info, value] : send.info) {
            state.entries[key + "/" + info] = stateNumber(value);
        }
    }
    for (std::size_t h = 0; h < track.hardwareOutputs.size(); ++h) {
        const standin::Send& output = track.hardwareOutputs[h];
        // REAPER names a hardware output by its device channels (I_DSTCHAN), which the
        // simulation keeps only as a name given when it was added: the values are compared.
        const std::string key = "routing " + name + "/hardware output " + std::to_string(h);
        for (const auto& [info, value] : output.info) {
            state.entries[key + "/" + info] = stateNumber(value);
        }
    }
    for (std::size_t f = 0; f < track.fx.size(); ++f) {
        const standin::Fx& fx = track.fx[f];
        const std::string key = fxEntryKey(name, f, fx);
        state.entries[key + "/enabled"] = fx.enabled ? "on" : "bypassed";
        for (const standin::Parameter& parameter : fx.parameters) {
            state.entries[key + "/" + parameter.name] = stateNumber(parameter.value);
        }
        // Serialized state gets a prefix of its own, so it can be excluded or compared separately
        // from the parameter values.
        if (fx.serializedState) {
            state.entries["norm gain " + name + "/" + std::to_string(f) + " state"] =
                *fx.serializedState;
        }
    }
}

// The project's own tracks, by the names the entries give them; the audition tracks are left
// out.
std::vector<std::pair<const MediaTrack*, std::string>> namedTracks(const ReaProject& project) {
    // The master comes first and is always present, which is why the track count in
    // readProjectState subtracts one.
    std::vector<std::pair<const MediaTrack*, std::string>> named{{project.master, "master"}};
    int index = 0;
    for (const MediaTrack* track : project.tracks) {
        // The index advances only for tracks that are kept, so adding or removing an audition
        // track does not renumber the others: Drums, an audition track and Bass become "1 Drums"
        // and "2 Bass".
        if (track->strings.count(kAuditionRoleKey) == 0) {
            named.emplace_back(track, std::to_string(++index) + " " + track->name);
        }
    }
    return named;
}

} // namespace

// Entries are compared as text, so different doubles must give different texts: 17 significant
// digits ensure that, and 0.1 becomes 0.10000000000000001.
std::string stateNumber(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

// The track is matched by address, not by name. An audition track or one from another project
// gives an empty key, while an FX or parameter index out of range throws from at().
std::string parameterEntryKey(const ReaProject& project, const MediaTrack& track, int fx,
                              int parameter) {
    for (const auto& [named, name] : namedTracks(project)) {
        if (named == &track) {
            const standin::Fx& record = track.fx.at(static_cast<std::size_t>(fx));
            return fxEntryKey(name, static_cast<std::size_t>(fx), record) + "/" +
                   record.parameters.at(static_cast<std::size_t>(parameter)).name;
        }
    }
    return {};
}

ProjectState readProjectState(const standin::ReaperStandin& host, const ReaProject& project,
                              const std::string& folder) {
    ProjectState state;
    const auto named = namedTracks(project);
    for (const auto& [track, name] : named) {
        addTrack(state, *track, name);
    }
    state.entries["tracks/count"] = std::to_string(named.size() - 1);
    for (const auto& [key, value] : project.renderNumbers) {
        state.entries["render settings/" + key] = stateNumber(value);
    }
    for (const auto& [key, value] : project.renderTexts) {
        state.entries["render settings/" + key] = value;
    }
    state.entries["transport/play state"] = std::to_string(host.playState);
    state.entries["transport/edit cursor"] = stateNumber(host.cursorPosition);
    state.entries["transport/time selection"] =
        stateNumber(project.timeSelectionStart) + " to " + stateNumber(project.timeSelectionEnd);
    state.entries["transport/loop"] =
        stateNumber(project.loopStart) + " to " + stateNumber(project.loopEnd);
    state.entries["transport/repeat"] = project.repeat ? "on" : "off";
    // Directory iteration has no promised order; the sorted set keeps the listing the same as long
    // as the files are.
    std::set<std::string> files;
    std::error_code error;
    // The error code covers opening the folder: one that cannot be opened yields no entries and is
    // listed as "(none)".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        files.insert(std::filesystem::relative(entry.path(), folder).string());
    }
    std::string listing;
    for (const std::string& file : files) {
        listing += (listing.empty() ? "" : ", ") + file;
    }
    state.entries["project folder/files"] = listing.empty() ? "(none)" : listing;
    return state;
}

// Keys are gathered from both states, so an entry that was added or removed shows up too, with
// "(none)" on the side that lacks it.
std::string stateDifference(const ProjectState& a, const ProjectState& b,
                            const std::vector<std::string>& excludedPrefixes) {
    std::set<std::string> keys;
    for (const auto& [key, value] : a.entries) {
        keys.insert(key);
    }
    for (const auto& [key, value] : b.entries) {
        keys.insert(key);
    }
    std::string difference;
    int shown = 0;
    for (const std::string& key : keys) {
        bool excluded = false;
        for (const std::string& prefix : excludedPrefixes) {
            excluded = excluded || key.starts_with(prefix);
        }
        const auto x = a.entries.find(key);
        const auto y = b.entries.find(key);
        const std::string before = x == a.entries.end() ? "(none)" : x->second;
        const std::string after = y == b.entries.end() ? "(none)" : y->second;
        if (excluded || before == after) {
            continue;
        }
        // Only differences that are not excluded count towards the limit: six are written out, and
        // a seventh becomes "; ..." and ends the search.
        if (++shown > 6) {
            difference += "; ...";
            break;
        }
        difference += (difference.empty() ? "" : "; ") + key + ": " + before + " -> " + after;
    }
    return difference;
}

} // namespace tonvik::host
