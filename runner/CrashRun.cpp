#include "runner/CrashRun.h"

#include "reaper/ReaperHostAdapter.h"
#include "run/ListenRunCoordinator.h"
#include "runner/ListenRunDriver.h"
#include "runner/RunChecks.h"
#include "standin/reaper/StandinProjectFileText.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tonvik::host {

namespace fs = std::filesystem;

namespace {

// A reopened project never plays: the transport is not part of what must come back.
const std::vector<std::string> kNotReopened = {"transport/play state"};

void writeText(const fs::path& path, const std::string& text) {
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << text;
    }
    fs::rename(partial, path);
}

std::string stateText(const ProjectState& state) {
    std::string text;
    for (const auto& [key, value] : state.entries) {
        text += key + "\t" + value + "\n";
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
            state.entries[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return state;
}

std::string callsAndPhase(const standin::ReaperStandin& host, const std::string& phase) {
    return std::to_string(host.callLog().size()) + " " + phase + "\n";
}

} // namespace

int runCrashChild(const ListenScene& scene, const std::string& workFolder, const CrashPlan& plan) {
    const fs::path work(workFolder);
    fs::create_directories(work / "project");
    fs::create_directories(work / "output");
    const std::string folder = (work / "project").string();
    std::string phase = "preparation";
    std::int64_t idles = 0;
    bool saved = false;
    std::string profile;

    RunObserver observer;
    observer.projectFolder = folder;
    observer.livePreview = true;
    observer.phase = [&](const std::string& next) { phase = next; };
    observer.settled = [&](standin::ReaperStandin& host, ReaProject* project) {
        if (saved) {
            return;
        }
        if (!fs::exists(work / "before.rpp")) {
            standin::writeProjectFileText(host.saveProject(project),
                                          (work / "before.rpp").string());
        }
        writeText(work / "reference.txt", stateText(readProjectState(host, *project, folder)));
    };
    // The autosave writes the project as it is now: between two of the extension's commands,
    // or inside one, between two of its REAPER calls.
    const auto save = [&](standin::ReaperStandin& host, ReaProject* project) {
        saved = true;
        standin::writeProjectFileText(host.saveProject(project), (work / "saved.rpp").string());
        writeText(work / "save.txt", callsAndPhase(host, phase));
        const auto kill = [&host, &phase, work] {
            writeText(work / "kill.txt", callsAndPhase(host, phase));
            std::raise(SIGKILL);
        };
        const auto calls = static_cast<std::int64_t>(host.callLog().size());
        if (plan.killAtCall == 0) {
            kill();
        } else if (plan.killAtCall > calls) {
            host.afterCall("", static_cast<int>(plan.killAtCall - calls), kill);
        }
    };
    bool saveArmed = false;
    observer.idle = [&](standin::ReaperStandin& host, ReaProject* project, const std::string&) {
        ++idles;
        if (plan.saveAtIdle < 0 && plan.saveAtCall < 0) {
            profile += callsAndPhase(host, phase);
            return;
        }
        const auto calls = static_cast<std::int64_t>(host.callLog().size());
        if (plan.saveAtCall >= 0 && !saveArmed && !saved) {
            saveArmed = true;
            if (plan.saveAtCall <= calls) {
                save(host, project);
            } else {
                host.afterCall("", static_cast<int>(plan.saveAtCall - calls),
                               [&save, &host, project] { save(host, project); });
            }
            return;
        }
        if (idles == plan.saveAtIdle) {
            save(host, project);
        }
    };
    const RunLog log = runListenScene(scene, (work / "output").string(), observer);
    if (plan.saveAtIdle < 0) {
        writeText(work / "profile.txt", profile);
    }
    if (!log.failure.empty()) {
        std::cerr << "the run stopped: " << log.failure << "\n";
    }
    return log.failure.empty() ? 0 : 1;
}

ReopenOutcome reopenAfterCrash(const std::string& workFolder) {
    const fs::path work(workFolder);
    ReopenOutcome outcome;
    const std::optional<standin::ProjectFile> before =
        standin::readProjectFileText((work / "before.rpp").string());
    const std::optional<standin::ProjectFile> saved =
        standin::readProjectFileText((work / "saved.rpp").string());
    if (!before || !saved) {
        outcome.difference = "the saved project or the one from before the run does not open";
        return outcome;
    }
    const std::string folder = (work / "project").string();
    standin::ReaperStandin host;
    // Another project open in a tab of its own: nothing may be written into it.
    ReaProject* other = host.openProject(*before);
    ReaProject* project = host.openProject(*saved);
    const ProjectState otherBefore = readProjectState(host, *other, folder);

    // The extension as REAPER loads it at startup, and the restore a stale audition needs.
    const std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
    ListenRunCoordinator coordinator(*adapter);
    const ListenRunCommandResult restored = coordinator.cancelRun();
    outcome.restoreMessage = restored.message;

    const ProjectState reference = stateFrom(work / "reference.txt");
    const std::string lost =
        stateDifference(reference, readProjectState(host, *project, folder), kNotReopened);
    // One edit cursor and one folder serve both tabs here: the other project's own state counts.
    const std::string written = stateDifference(otherBefore, readProjectState(host, *other, folder),
                                                {"transport/", "project folder/"});
    outcome.difference = lost;
    if (!written.empty()) {
        outcome.difference +=
            (lost.empty() ? "" : "; ") + std::string("another project: ") + written;
    }
    outcome.passed =
        restored.status == ListenRunCommandStatus::applied && outcome.difference.empty();
    if (restored.status != ListenRunCommandStatus::applied) {
        outcome.difference +=
            (outcome.difference.empty() ? "" : "; ") + std::string("the restore was refused");
    }
    return outcome;
}

} // namespace tonvik::host
