#include "runner/CrashRun.h"

#include "reaper/ReaperHostAdapter.h"
#include "run/ListenRunCoordinator.h"
#include "runner/CrashState.h"
#include "runner/ListenRunDriver.h"
#include "standin/reaper/StandinProjectFileText.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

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

std::string callsAndPhase(const standin::ReaperStandin& host, const std::string& phase) {
    return std::to_string(host.callLog().size()) + " " + phase + "\n";
}

// The work folder's files as they stand, linked into another folder: what stood at a moment
// stays there whatever the run writes next (it writes new files; it never changes one in place).
void linkFiles(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directory(target);
        } else {
            fs::create_hard_link(entry.path(), target);
        }
    }
}

std::string textOf(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text with every path into one folder moved into another.
std::string moved(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The REAPER calls that may change the project: where a crash can cut a command's work in two.
bool changeCall(std::string_view name) {
    constexpr std::string_view kChanges[] = {"Set",
                                             "Create",
                                             "Delete",
                                             "Remove",
                                             "Insert",
                                             "GetSet",
                                             "Undo_",
                                             "Main_OnCommand",
                                             "TrackFX_Set",
                                             "TrackFX_AddByName",
                                             "TrackFX_Delete",
                                             "AddMediaItemToTrack",
                                             "AddTakeToMediaItem"};
    return std::any_of(std::begin(kChanges), std::end(kChanges),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

} // namespace

int runCrashChild(const ListenScene& scene, const std::string& workFolder, const CrashPlan& plan) {
    const fs::path work(workFolder);
    fs::create_directories(work / "project");
    fs::create_directories(work / "output");
    const std::string folder = (work / "project").string();
    const bool measuring = plan.saveAtIdle < 0 && plan.saveAtCall < 0;
    if (measuring) {
        fs::create_directories(work / "steps");
    }
    std::string phase = "preparation";
    std::int64_t idles = 0;
    std::int64_t settledPoints = 0;
    std::string settledAt; // "point idles" lines
    bool saved = false;
    bool steppedAfterSave = false;
    std::string profile;
    std::string changes; // the calls after which the project may have changed
    std::size_t callsSeen = 0;

    RunObserver observer;
    observer.projectFolder = folder;
    observer.livePreview = true;
    observer.phase = [&](const std::string& next) { phase = next; };
    std::string known;    // the project as the user last knew it
    std::string lastStep; // the project at the last step between two commands
    observer.settled = [&](standin::ReaperStandin& host, ReaProject* project) {
        if (!fs::exists(work / "before.rpp")) {
            standin::writeProjectFileText(host.saveProject(project),
                                          (work / "before.rpp").string());
        }
        known = stateText(crashState(host, *project, folder));
        ++settledPoints;
        if (saved) {
            return;
        }
        const std::string& reference = known;
        writeText(work / "reference.txt", reference);
        // The run without save or kill keeps every point the user knew and the idle points
        // passed by then, for a save inside the command that ends at one.
        if (measuring) {
            writeText(work / ("settled-" + std::to_string(settledPoints) + ".txt"), reference);
            settledAt += std::to_string(settledPoints) + " " + std::to_string(idles) + "\n";
            writeText(work / "settled.txt", settledAt);
        }
    };
    // The project as it stands, written before it may change again: so the harness knows what
    // stood at the step a kill cut, whatever the kill leaves of this process.
    const auto report = [&](standin::ReaperStandin& host, ReaProject* project,
                            const std::string& file) {
        writeText(work / file, stateText(crashState(host, *project, folder)));
    };
    // The REAPER calls the run itself made: the harness's own saves call the extension's
    // project callbacks, which call REAPER, and must not move the moments the plan names,
    // which the run without save or kill counted.
    std::int64_t harnessCalls = 0;
    bool inHarness = false;
    const auto runCalls = [&harnessCalls](const standin::ReaperStandin& host) {
        return static_cast<std::int64_t>(host.callLogSize()) - harnessCalls;
    };
    const auto savedProject = [&](standin::ReaperStandin& host, ReaProject* project) {
        const std::size_t before = host.callLogSize();
        inHarness = true;
        standin::ProjectFile file = host.saveProject(project);
        inHarness = false;
        harnessCalls += static_cast<std::int64_t>(host.callLogSize() - before);
        return file;
    };
    const auto callsAndPhaseNow = [&](const standin::ReaperStandin& host) {
        return std::to_string(runCalls(host)) + " " + phase + "\n";
    };
    const auto kill = [&](standin::ReaperStandin& host, ReaProject* project) {
        report(host, project, "at-kill.txt");
        writeText(work / "kill.txt", callsAndPhaseNow(host));
        std::raise(SIGKILL);
    };
    // The autosave writes the project as it is now: between two of the extension's commands,
    // or inside one, between two of its REAPER calls.
    const auto save = [&](standin::ReaperStandin& host, ReaProject* project) {
        saved = true;
        report(host, project, "at-save.txt");
        standin::writeProjectFileText(savedProject(host, project), (work / "saved.rpp").string());
        writeText(work / "save.txt", callsAndPhaseNow(host));
        if (plan.saveAtCall >= 0) {
            writeText(work / "save-point.txt",
                      std::to_string(settledPoints) + " " + std::to_string(idles) + "\n");
        }
        if (plan.killAtCall == 0) {
            kill(host, project);
        }
    };
    // An earlier autosave: the project and the reports as they stand, with the files linked,
    // in a folder of its own whose paths the saved project names.
    std::vector<fs::path> awaitingNextStep;
    int autosavesMade = 0;
    const auto autosave = [&](standin::ReaperStandin& host, ReaProject* project) {
        const fs::path copy = work.string() + ".save-" + std::to_string(++autosavesMade);
        fs::remove_all(copy);
        for (const char* files : {"project", "output"}) {
            fs::create_directories(copy / files);
            linkFiles(work / files, copy / files);
        }
        fs::copy_file(work / "before.rpp", copy / "before.rpp");
        writeText(copy / "reference.txt", known);
        writeText(copy / "step-before-save.txt", lastStep);
        standin::writeProjectFileText(savedProject(host, project), (copy / "saved.rpp").string());
        writeText(copy / "saved.rpp",
                  moved(textOf(copy / "saved.rpp"), work.string() + "/", copy.string() + "/"));
        writeText(copy / "at-save.txt", stateText(crashState(host, *project, folder)));
        writeText(copy / "save.txt", callsAndPhaseNow(host));
        writeText(copy / "save-point.txt",
                  std::to_string(settledPoints) + " " + std::to_string(idles) + "\n");
        awaitingNextStep.push_back(copy);
    };
    // After every call of the run from its first idle point on: the autosaves, the save and the
    // kill the plan names fall at the calls the run itself made.
    std::vector<std::int64_t> autosaveCalls = plan.autosavesAtCall;
    std::sort(autosaveCalls.begin(), autosaveCalls.end());
    std::size_t nextAutosave = 0;
    const auto due = [&](standin::ReaperStandin& host, ReaProject* project) {
        const std::int64_t now = runCalls(host);
        for (; nextAutosave < autosaveCalls.size() && autosaveCalls[nextAutosave] <= now;
             ++nextAutosave) {
            if (autosaveCalls[nextAutosave] == now) {
                autosave(host, project);
            }
        }
        if (plan.saveAtCall >= 0 && !saved && now >= plan.saveAtCall) {
            save(host, project);
        }
        if (saved && plan.killAtCall > 0 && now >= plan.killAtCall) {
            kill(host, project);
        }
    };
    std::function<void()> afterEachCall;
    const auto followCalls = [&](standin::ReaperStandin& host, ReaProject* project) {
        afterEachCall = [&host, project, &due, &inHarness, &afterEachCall] {
            if (!inHarness) {
                due(host, project);
            }
            host.afterCall("", 1, afterEachCall);
        };
        due(host, project);
        host.afterCall("", 1, afterEachCall);
    };
    // Which of the extension's texts each write of the project's extension state changed, a
    // record or a stored text: where a crash finds what a restore rests on. The run without
    // save or kill notes each by its call; a planned run autosaves right after the writes the
    // plan names by their order, which no change in how many calls a render makes can move.
    std::map<std::size_t, std::string> extensionWrites; // by call
    std::array<std::int64_t, 2> writesSeen{};           // records, stored texts
    standin::ExtStateMap extensionState;
    std::function<void()> extensionWritten;
    const auto written = [&](standin::ReaperStandin& host, ReaProject* project, bool record) {
        if (measuring) {
            extensionWrites[host.callLogSize()] = record ? "record" : "text";
            return;
        }
        const std::int64_t nth = ++writesSeen[record ? 0 : 1];
        const std::vector<std::int64_t>& planned =
            record ? plan.autosavesAtRecordWrite : plan.autosavesAtTextWrite;
        for (const std::int64_t at : planned) {
            if (at == nth) {
                autosave(host, project);
            }
        }
    };
    const auto watchExtensionWrites = [&](standin::ReaperStandin& host, ReaProject* project) {
        extensionState = project->extState;
        extensionWritten = [&host, project, &written, &extensionState, &extensionWritten] {
            std::optional<bool> record; // what the call changed, if anything
            for (const auto& [key, value] : project->extState) {
                const auto before = extensionState.find(key);
                if (before == extensionState.end() || before->second != value) {
                    record = restoreRecordKey(key.second);
                }
            }
            for (const auto& [key, value] : extensionState) {
                if (project->extState.count(key) == 0) {
                    record = restoreRecordKey(key.second);
                }
            }
            extensionState = project->extState;
            if (record) {
                written(host, project, *record);
            }
            host.afterCall("SetProjExtState", 1, extensionWritten);
        };
        host.afterCall("SetProjExtState", 1, extensionWritten);
    };
    observer.idle = [&](standin::ReaperStandin& host, ReaProject* project, const std::string&) {
        ++idles;
        // Each step between two commands is reported as it stands: the last before the save,
        // the first after it, and in the run without save or kill every one.
        if (measuring) {
            profile += callsAndPhase(host, phase);
            report(host, project, "steps/" + std::to_string(idles) + ".txt");
            if (idles == 1) {
                watchExtensionWrites(host, project);
            }
            const std::vector<std::string>& calls = host.callLog();
            for (; callsSeen < calls.size(); ++callsSeen) {
                const auto write = extensionWrites.find(callsSeen + 1);
                if (changeCall(calls[callsSeen])) {
                    changes += std::to_string(callsSeen + 1) + " " + calls[callsSeen] +
                               (write != extensionWrites.end() ? " " + write->second : "") + "\n";
                }
            }
            return;
        }
        lastStep = stateText(crashState(host, *project, folder));
        if (!saved) {
            writeText(work / "step-before-save.txt", lastStep);
        } else if (!steppedAfterSave) {
            steppedAfterSave = true;
            writeText(work / "step-after-save.txt", lastStep);
        }
        for (const fs::path& copy : awaitingNextStep) {
            writeText(copy / "step-after-save.txt", lastStep);
        }
        awaitingNextStep.clear();
        if (idles == plan.saveAtIdle) {
            save(host, project);
        }
        if (idles == 1) {
            followCalls(host, project);
            watchExtensionWrites(host, project);
        }
    };
    const RunLog log = runListenScene(scene, (work / "output").string(), observer);
    if (measuring) {
        writeText(work / "profile.txt", profile);
        writeText(work / "changes.txt", changes);
    }
    if (!log.failure.empty()) {
        std::cerr << "the run stopped: " << log.failure << "\n";
    }
    return log.failure.empty() ? 0 : 1;
}

namespace {

// The pairs of numbers a file's lines begin with.
std::vector<std::pair<std::int64_t, std::int64_t>> pairsOf(const fs::path& path) {
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    std::ifstream in(path);
    std::int64_t first = 0, second = 0;
    while (in >> first >> second) {
        pairs.emplace_back(first, second);
    }
    return pairs;
}

// The projects the user may know at the save: the last point the user knew before it and,
// when the save fell inside the command that ends at the next such point (no idle point came
// between), that point as well, read from the run without save or kill beside the work folder.
// Points are counted, not calls: how many calls a render makes may vary from run to run.
std::vector<ProjectState> referencesAtSave(const fs::path& work) {
    std::vector<ProjectState> references{stateFrom(work / "reference.txt")};
    const auto save = pairsOf(work / "save-point.txt");
    const fs::path measured = work.parent_path() / "measure";
    if (save.empty()) {
        return references;
    }
    const auto [point, idles] = save.front();
    for (const auto& [settled, idlesThen] : pairsOf(measured / "settled.txt")) {
        if (settled == point + 1 && idlesThen == idles) {
            references.push_back(
                stateFrom(measured / ("settled-" + std::to_string(settled) + ".txt")));
        }
    }
    return references;
}

// The stored texts the user may know at the save, as the run reported them: as they stood at
// the step the save fell in (an autosave between two commands finds them so) and, for a save
// inside a command, as the command left them at the next step, from the run itself where it
// got there before its kill, else from the run without save or kill.
std::vector<ProjectState> storedTextsAtSave(const fs::path& work) {
    std::vector<ProjectState> texts{stateFrom(work / "step-before-save.txt")};
    const auto save = pairsOf(work / "save-point.txt");
    if (save.empty()) {
        return texts;
    }
    const fs::path next = work.parent_path() / "measure" / "steps" /
                          (std::to_string(save.front().second + 1) + ".txt");
    texts.push_back(
        stateFrom(fs::exists(work / "step-after-save.txt") ? work / "step-after-save.txt" : next));
    return texts;
}

// The project the user knew with each stored text as it stood at one of the steps, the one the
// reopened project holds where it holds one (a command may write one text and be cut before the
// next), but for the records a restore gives back and clears: none may be left.
ProjectState withStoredTexts(ProjectState known, const std::vector<ProjectState>& steps,
                             const ProjectState& reopened) {
    std::erase_if(known.entries,
                  [](const auto& entry) { return entry.first.starts_with(kStoredText); });
    std::set<std::string> keys;
    for (const ProjectState& step : steps) {
        for (const auto& [key, value] : step.entries) {
            if (key.starts_with(kStoredText) && !recordEntry(key)) {
                keys.insert(key);
            }
        }
    }
    for (const std::string& key : keys) {
        const auto held = reopened.entries.find(key);
        const auto atStep = [&key](const ProjectState& step) {
            const auto found = step.entries.find(key);
            return found == step.entries.end() ? std::optional<std::string>() : found->second;
        };
        const auto matches = [&](const ProjectState& step) {
            return atStep(step) == (held == reopened.entries.end()
                                        ? std::optional<std::string>()
                                        : std::optional<std::string>(held->second));
        };
        const auto step = std::find_if(steps.begin(), steps.end(), matches);
        if (const std::optional<std::string> value =
                atStep(step != steps.end() ? *step : steps[0])) {
            known.entries[key] = *value;
        }
    }
    return known;
}

} // namespace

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
    const ProjectState otherBefore = crashState(host, *other, folder);

    // The extension as REAPER loads it at startup, and the restore a stale audition needs.
    const std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
    ListenRunCoordinator coordinator(*adapter);
    const ListenRunCommandResult restored = coordinator.cancelRun();
    outcome.restoreMessage = restored.message;

    // Judged by what the reopened project holds: it must be one of the projects the user knew,
    // with the texts as they stood when the save came.
    const ProjectState reopened = crashState(host, *project, folder);
    std::string lost;
    bool known = false;
    const std::vector<ProjectState> texts = storedTextsAtSave(work);
    for (const ProjectState& values : referencesAtSave(work)) {
        const std::string difference =
            stateDifference(withStoredTexts(values, texts, reopened), reopened, kNotReopened);
        known = known || difference.empty();
        lost += (lost.empty() ? "" : "; or, as the command would have left it: ") + difference;
    }
    if (known) {
        lost.clear();
    }
    outcome.records = "records at the save: " + recordsIn(stateFrom(work / "at-save.txt")) +
                      (fs::exists(work / "at-kill.txt")
                           ? "; at the kill: " + recordsIn(stateFrom(work / "at-kill.txt"))
                           : std::string());
    // One edit cursor and one folder serve both tabs here: the other project's own state counts.
    const std::string written = stateDifference(otherBefore, crashState(host, *other, folder),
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
