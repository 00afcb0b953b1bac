// Project files of the simulated host, and the project-config callbacks through which REAPER
// saves and loads the extension's part of a project file or an undo state.

#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinStateContext.h"

#include <algorithm>

namespace tonvik::standin {

namespace {

// Turns a live project into a ProjectFile value and builds a live project from one again, running
// the registered project-config callbacks on both ways. Pointers do not survive the trip: a send's
// destination becomes a track index and an envelope loses its track, and opening restores both.
// Opening has a fixed order: the begin callbacks, then the tracks, then sends, items and settings,
// and the extension's lines last. While callbacks run, loadSave_ names the project they work on,
// and the earlier value is put back afterwards.
std::vector<project_config_extension_t*> projectConfigs(const ReaperStandin& host) {
    std::vector<project_config_extension_t*> configs;
    for (void* info : host.registered("projectconfig")) {
        configs.push_back(static_cast<project_config_extension_t*>(info));
    }
    return configs;
}

// The destination's index among the project's tracks; -1 for the master.
int trackIndex(const ReaProject& project, const MediaTrack* track) {
    const auto found = std::find(project.tracks.begin(), project.tracks.end(), track);
    return found == project.tracks.end() ? -1 : static_cast<int>(found - project.tracks.begin());
}

// Only the active take's volume and source name are kept; the other takes are not saved. An item
// whose activeTake is out of range, as when it has no takes, keeps SavedItem's defaults for both.
SavedItem savedItem(const MediaItem& item) {
    SavedItem saved;
    saved.position = item.info.at("D_POSITION");
    saved.length = item.info.at("D_LENGTH");
    if (item.activeTake >= 0 && static_cast<std::size_t>(item.activeTake) < item.takes.size()) {
        const MediaItem_Take& take = *item.takes[static_cast<std::size_t>(item.activeTake)];
        saved.takeVolume = take.info.at("D_VOL");
        if (take.source != nullptr && take.source->GetFileName() != nullptr) {
            saved.sourceFile = take.source->GetFileName();
        }
    }
    return saved;
}

SavedTrack savedTrack(const ReaProject& project, const MediaTrack& track) {
    // The values are positional and must follow SavedTrack's member order. The empty braces stand
    // for the sends, items and envelopes, which the loops below fill.
    SavedTrack saved{
        track.guid, track.name, track.info, track.strings, track.fx, {}, track.hardwareOutputs,
        {},         {}};
    for (const Send& send : track.sends) {
        // The index is what counts on reopening: a send to the third track is stored with 2, one
        // to the master with -1. The pointer still inside the copied Send is overwritten by
        // openProject.
        saved.sends.emplace_back(trackIndex(project, send.destination), send);
    }
    for (const MediaItem* item : track.items) {
        if (!item->deleted) {
            saved.items.push_back(savedItem(*item));
        }
    }
    for (const TrackEnvelope* envelope : track.envelopes) {
        if (!envelope->deleted) {
            saved.envelopes.push_back(*envelope);
            // The copy would otherwise point into the project that was saved; newTrack sets the
            // pointer to the reopened track.
            saved.envelopes.back().track = nullptr;
        }
    }
    return saved;
}

} // namespace

ProjectFile ReaperStandin::saveProject(ReaProject* project) {
    ProjectFile file;
    file.path = project->path;
    file.master = savedTrack(*project, *project->master);
    for (const MediaTrack* track : project->tracks) {
        file.tracks.push_back(savedTrack(*project, *track));
    }
    file.extState = project->extState;
    file.renderNumbers = project->renderNumbers;
    file.renderTexts = project->renderTexts;
    file.timeSelectionStart = project->timeSelectionStart;
    file.timeSelectionEnd = project->timeSelectionEnd;
    file.loopStart = project->loopStart;
    file.loopEnd = project->loopEnd;
    file.repeat = project->repeat;
    // The cursor belongs to the host, not to a project, so only the active project records it. For
    // another project file.cursor stays empty, and openProject then leaves the host's cursor where
    // it is.
    if (project == active_) {
        file.cursor = cursorPosition;
    }
    file.extensionLines = collectExtensionLines(project, false);
    // Cleared after the save callbacks, so an extension that marks the project dirty while saving
    // does not leave it dirty. The change count is not moved here.
    project->dirty = false;
    return file;
}

ReaProject* ReaperStandin::openProject(const ProjectFile& file, ReaProject* at) {
    ++reaperapi::callsMade(); // REAPER changes its tabs only while it runs
    ReaProject* project = placeProject(file.path, at);
    // The begin callbacks run before any track is made, so they see a project that has only its
    // path.
    beginLoad(project, false);
    newTrack(project, file.master, true);
    for (const SavedTrack& track : file.tracks) {
        newTrack(project, track, false);
    }
    // Sends are connected in a second pass because one may lead to a later track: track 0 sending
    // to index 2 needs all three tracks made first. Each pair is copied, so moving the send leaves
    // the file unchanged, and at() throws on an index past the tracks.
    const auto connect = [project](MediaTrack* source, const SavedTrack& saved) {
        for (auto [destination, send] : saved.sends) {
            send.destination = destination < 0
                                   ? project->master
                                   : project->tracks.at(static_cast<std::size_t>(destination));
            source->sends.push_back(std::move(send));
        }
    };
    connect(project->master, file.master);
    // newTrack appended the tracks in file order to an empty list, so index i means the same track
    // on both sides.
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        connect(project->tracks[i], file.tracks[i]);
    }
    const auto place = [this](MediaTrack* track, const SavedTrack& saved) {
        for (const SavedItem& item : saved.items) {
            MediaItem* added = addMediaItem(track, item.position, item.length, item.sourceFile);
            if (!added->takes.empty()) {
                added->takes.front()->info["D_VOL"] = item.takeVolume;
            }
        }
    };
    place(project->master, file.master);
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        place(project->tracks[i], file.tracks[i]);
    }
    project->extState = file.extState;
    // A file from before render settings were saved keeps a new project's.
    for (const auto& [key, value] : file.renderNumbers) {
        project->renderNumbers[key] = value;
    }
    for (const auto& [key, value] : file.renderTexts) {
        project->renderTexts[key] = value;
    }
    project->timeSelectionStart = file.timeSelectionStart;
    project->timeSelectionEnd = file.timeSelectionEnd;
    project->loopStart = file.loopStart;
    project->loopEnd = file.loopEnd;
    project->repeat = file.repeat;
    if (file.cursor) {
        cursorPosition = *file.cursor;
    }
    // Fed last, so the callbacks find the tracks, items and project ext state already in place.
    feedExtensionLines(project, file.extensionLines, false);
    // Until here active_ is unchanged, so during a load into a new tab the callbacks can tell the
    // loading project only through loadSave_.
    active_ = project;
    return project;
}

// Makes the track with its envelopes but not its sends or items, which openProject adds later.
// addProject uses it too, for a master with nothing but a GUID.
MediaTrack* ReaperStandin::newTrack(ReaProject* project, const SavedTrack& saved, bool master) {
    auto track = std::make_unique<MediaTrack>();
    track->project = project;
    track->master = master;
    track->guid = saved.guid;
    track->name = saved.name;
    // Empty info means that nothing was saved, so the defaults of a new MediaTrack stay.
    if (!saved.info.empty()) {
        track->info = saved.info;
    }
    track->strings = saved.strings;
    track->fx = saved.fx;
    track->hardwareOutputs = saved.hardwareOutputs;
    // Taken before the move below, which leaves the unique_ptr empty.
    MediaTrack* added = track.get();
    ownedTracks_.insert(added);
    allTracks_.push_back(std::move(track));
    for (const TrackEnvelope& envelope : saved.envelopes) {
        // newEnvelope makes the object; the assignment then overwrites all its fields, including
        // the track with the saved null, so the track must be set after it.
        TrackEnvelope* opened = newEnvelope(added, envelope.chunkName, 0.0);
        *opened = envelope;
        opened->track = added;
    }
    if (master) {
        project->master = added;
    } else {
        project->tracks.push_back(added);
    }
    return added;
}

// All callbacks write to one context in registration order, so their lines follow one another in
// the result.
std::vector<std::string> ReaperStandin::collectExtensionLines(ReaProject* project, bool isUndo) {
    StandinStateContext context;
    ReaProject* const previous = loadSave_;
    loadSave_ = project;
    for (project_config_extension_t* config : projectConfigs(*this)) {
        if (config->SaveExtensionConfig != nullptr) {
            config->SaveExtensionConfig(&context, isUndo, config);
        }
    }
    loadSave_ = previous;
    // The lines are a member of a local object, so a plain return would copy them.
    return std::move(context.lines);
}

void ReaperStandin::beginLoad(ReaProject* project, bool isUndo) {
    ReaProject* const previous = loadSave_;
    loadSave_ = project;
    for (project_config_extension_t* config : projectConfigs(*this)) {
        if (config->BeginLoadProjectState != nullptr) {
            config->BeginLoadProjectState(isUndo, config);
        }
    }
    loadSave_ = previous;
}

// Each line is offered to the callbacks in registration order until one accepts it. That one may
// read on through the context, which moves next past the lines it took.
void ReaperStandin::feedExtensionLines(ReaProject* project, const std::vector<std::string>& lines,
                                       bool isUndo) {
    ReaProject* const previous = loadSave_;
    loadSave_ = project;
    const std::vector<project_config_extension_t*> configs = projectConfigs(*this);
    StandinStateContext context(lines);
    while (context.next < context.lines.size()) {
        const std::string line = context.lines[context.next++];
        bool consumed = false;
        for (project_config_extension_t* config : configs) {
            if (config->ProcessExtensionLine != nullptr &&
                config->ProcessExtensionLine(line.c_str(), &context, isUndo, config)) {
                consumed = true;
                break;
            }
        }
        // An unclaimed block is skipped whole, so its inner lines are not offered as lines of
        // their own. For "<A", "x", "<B", ">", ">" the depth runs 1, 1, 2, 1, 0. Only a line that
        // is exactly ">" closes a block, and a block without its end runs to the last line.
        int depth = !consumed && !line.empty() && line.front() == '<' ? 1 : 0;
        while (depth > 0 && context.next < context.lines.size()) {
            const std::string& inner = context.lines[context.next++];
            if (!inner.empty() && inner.front() == '<') {
                ++depth;
            } else if (inner == ">") {
                --depth;
            }
        }
    }
    loadSave_ = previous;
}

} // namespace tonvik::standin
