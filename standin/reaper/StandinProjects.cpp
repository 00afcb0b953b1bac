// Projects and tabs of the simulated host.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>

namespace tonvik::standin {

namespace {

// Keeps the host's project tabs and the active one, and answers the API's project calls from them.
// An API function opens a StandinCall first and gives a neutral answer if that failed; a project
// pointer from the caller goes through resolveProject before it is used. New and opened projects
// both get their object and tab from placeProject. Closing removes the tab but keeps the object,
// so later use of its pointer can be recognised.
ReaProject* enumProjects(int index, char* path, int pathSize) {
    StandinCall call("EnumProjects");
    if (call.failed()) {
        return nullptr;
    }
    ReaperStandin& host = call.host();
    ReaProject* project = nullptr;
    if (index < 0) {
        project = host.activeProject();
    } else if (static_cast<std::size_t>(index) < host.tabs().size()) {
        project = host.tabs()[static_cast<std::size_t>(index)];
    }
    if (project != nullptr) {
        copyToBuffer(project->path, path, pathSize);
    }
    return project;
}

void selectProjectInstance(ReaProject* project) {
    StandinCall call("SelectProjectInstance");
    // Null is turned away here because resolveProject would take it for the active project.
    if (call.failed() || project == nullptr) {
        return;
    }
    if (call.host().resolveProject(project) != nullptr) {
        call.host().selectProject(project);
    }
}

ReaProject* getCurrentProjectInLoadSave() {
    StandinCall call("GetCurrentProjectInLoadSave");
    return call.failed() ? nullptr : call.host().projectInLoadSave();
}

int getProjectStateChangeCount(ReaProject* project) {
    StandinCall call("GetProjectStateChangeCount");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved == nullptr ? 0 : resolved->changeCount;
}

void markProjectDirty(ReaProject* project) {
    StandinCall call("MarkProjectDirty");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved != nullptr) {
        resolved->dirty = true;
        // Marking moves the change count even if the project was dirty already.
        call.host().touch(resolved);
    }
}

int isProjectDirty(ReaProject* project) {
    StandinCall call("IsProjectDirty");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    return resolved != nullptr && resolved->dirty ? 1 : 0;
}

} // namespace

void ReaperStandin::serveProjects() {
    serve<reaperapi::EnumProjects>(&enumProjects);
    serve<reaperapi::SelectProjectInstance>(&selectProjectInstance);
    serve<reaperapi::GetCurrentProjectInLoadSave>(&getCurrentProjectInLoadSave);
    serve<reaperapi::GetProjectStateChangeCount>(&getProjectStateChangeCount);
    serve<reaperapi::MarkProjectDirty>(&markProjectDirty);
    serve<reaperapi::IsProjectDirty>(&isProjectDirty);
}

// The new project becomes active only when there is no active one, unlike openProject, which
// always switches to the project it loaded.
ReaProject* ReaperStandin::addProject(std::string path) {
    ++reaperapi::callsMade(); // REAPER changes its tabs only while it runs
    ReaProject* project = placeProject(std::move(path), nullptr);
    SavedTrack master;
    master.guid = newGuid();
    newTrack(project, master, true);
    if (active_ == nullptr) {
        active_ = project;
    }
    return project;
}

// With a null address a new object is made; otherwise the object at that address is emptied and
// used again, so pointers to it now mean the new project. A tab that is still open keeps its
// place, and one that was closed is added at the end.
ReaProject* ReaperStandin::placeProject(std::string path, ReaProject* at) {
    ReaProject* project = at;
    if (project == nullptr) {
        allProjects_.push_back(std::make_unique<ReaProject>());
        project = allProjects_.back().get();
    } else {
        // Whatever the address held before is gone.
        for (MediaTrack* track : project->tracks) {
            // Tracks are only marked, as allTracks_ still owns them. This must come before the
            // reset below, which forgets the list.
            track->deleted = true;
        }
        if (project->master != nullptr) {
            project->master->deleted = true;
        }
        *project = ReaProject{};
    }
    project->path = std::move(path);
    if (std::find(tabs_.begin(), tabs_.end(), project) == tabs_.end()) {
        tabs_.push_back(project);
    }
    return project;
}

void ReaperStandin::closeProject(ReaProject* project) {
    ++reaperapi::callsMade(); // REAPER changes its tabs only while it runs
    const auto found = std::find(tabs_.begin(), tabs_.end(), project);
    if (found == tabs_.end()) {
        return;
    }
    // Taken before the erase, which invalidates the iterator.
    const auto index = found - tabs_.begin();
    tabs_.erase(found);
    // The objects stay allocated, so a stale pointer is counted rather than a crash.
    project->closed = true;
    for (MediaTrack* track : project->tracks) {
        track->deleted = true;
    }
    project->master->deleted = true;
    if (active_ == project) {
        // The tab that moves into the gap becomes active, or the last one if there is none. With
        // tabs A, B, C, closing B (index 1) selects C; closing C gives min(2, 1) = 1, which is B.
        active_ =
            tabs_.empty()
                ? nullptr
                : tabs_[std::min<std::size_t>(static_cast<std::size_t>(index), tabs_.size() - 1)];
    }
}

void ReaperStandin::selectProject(ReaProject* project) {
    ++reaperapi::callsMade(); // REAPER changes its tabs only while it runs
    if (std::find(tabs_.begin(), tabs_.end(), project) != tabs_.end()) {
        active_ = project;
    }
}

ReaProject* ReaperStandin::activeProject() const {
    return active_;
}

// Null means the active project, which may itself be null. Other pointers are compared by address
// before anything is read through them, so an unknown one gives null without being dereferenced. A
// closed project gives null too and is counted.
ReaProject* ReaperStandin::resolveProject(ReaProject* project) {
    if (project == nullptr) {
        return active_;
    }
    const bool known = std::any_of(allProjects_.begin(), allProjects_.end(),
                                   [project](const auto& owned) { return owned.get() == project; });
    if (!known) {
        return nullptr;
    }
    if (project->closed) {
        ++closedProjectUses_;
        return nullptr;
    }
    return project;
}

void ReaperStandin::touch(ReaProject* project) {
    if (project != nullptr) {
        ++project->changeCount;
    }
}

} // namespace tonvik::standin
