#include "runner/CrashRun.h"

#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "run/ListenRunCoordinator.h"
#include "runner/ListenRunDriver.h"
#include "runner/RunChecks.h"
#include "standin/reaper/StandinProjectFileText.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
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

std::string callsAndPhase(const standin::ReaperStandin& host, const std::string& phase) {
    return std::to_string(host.callLog().size()) + " " + phase + "\n";
}

std::string numberText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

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
                points += "(" + numberText(point.time) + " " + numberText(point.value) + " " +
                          std::to_string(point.shape) + " " + numberText(point.tension) +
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
            items += "(" + numberText(item->info.at("D_POSITION")) + " " +
                     numberText(item->info.at("D_LENGTH")) + " " +
                     (take != nullptr ? numberText(take->info.at("D_VOL")) : "-") + " " +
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
// settings and any record, each as stored.
constexpr std::string_view kStoredText = "extension state/";

void addExtensionState(ProjectState& state, const standin::ExtStateMap& extState) {
    for (const auto& [key, value] : extState) {
        if (key.first == kExtensionSection && !value.empty()) {
            state.entries[std::string(kStoredText) + key.second] =
                key.second == kAdjustTargetsKey ? targetListSetup(value) : value;
        }
    }
}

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
    // The autosave writes the project as it is now: between two of the extension's commands,
    // or inside one, between two of its REAPER calls.
    const auto save = [&](standin::ReaperStandin& host, ReaProject* project) {
        saved = true;
        report(host, project, "at-save.txt");
        standin::writeProjectFileText(host.saveProject(project), (work / "saved.rpp").string());
        writeText(work / "save.txt", callsAndPhase(host, phase));
        if (plan.saveAtCall >= 0) {
            writeText(work / "save-point.txt",
                      std::to_string(settledPoints) + " " + std::to_string(idles) + "\n");
        }
        const auto kill = [&host, &phase, &report, project, work] {
            report(host, project, "at-kill.txt");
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
    // An earlier autosave: the project and the reports as they stand, with the files linked,
    // in a folder of its own whose paths the saved project names.
    std::vector<fs::path> awaitingNextStep;
    const auto autosave = [&](standin::ReaperStandin& host, ReaProject* project, std::size_t n) {
        const fs::path copy = work.string() + ".save-" + std::to_string(n + 1);
        fs::remove_all(copy);
        for (const char* files : {"project", "output"}) {
            fs::create_directories(copy / files);
            linkFiles(work / files, copy / files);
        }
        fs::copy_file(work / "before.rpp", copy / "before.rpp");
        writeText(copy / "reference.txt", known);
        writeText(copy / "step-before-save.txt", lastStep);
        standin::writeProjectFileText(host.saveProject(project), (copy / "saved.rpp").string());
        writeText(copy / "saved.rpp",
                  moved(textOf(copy / "saved.rpp"), work.string() + "/", copy.string() + "/"));
        writeText(copy / "at-save.txt", stateText(crashState(host, *project, folder)));
        writeText(copy / "save.txt", callsAndPhase(host, phase));
        writeText(copy / "save-point.txt",
                  std::to_string(settledPoints) + " " + std::to_string(idles) + "\n");
        awaitingNextStep.push_back(copy);
    };
    // Which of the extension's texts each write of the project's extension state changed, a
    // record or a stored text: where a crash finds what a restore rests on.
    std::map<std::size_t, std::string> extensionWrites; // by call
    standin::ExtStateMap extensionState;
    std::function<void()> extensionWritten;
    const auto watchExtensionWrites = [&](standin::ReaperStandin& host, ReaProject* project) {
        extensionState = project->extState;
        extensionWritten = [&host, project, &extensionWrites, &extensionState, &extensionWritten] {
            for (const auto& [key, value] : project->extState) {
                const auto before = extensionState.find(key);
                if (before == extensionState.end() || before->second != value) {
                    extensionWrites[host.callLogSize()] =
                        restoreRecordKey(key.second) ? "record" : "text";
                }
            }
            for (const auto& [key, value] : extensionState) {
                if (project->extState.count(key) == 0) {
                    extensionWrites[host.callLogSize()] =
                        restoreRecordKey(key.second) ? "record" : "text";
                }
            }
            extensionState = project->extState;
            host.afterCall("SetProjExtState", 1, extensionWritten);
        };
        host.afterCall("SetProjExtState", 1, extensionWritten);
    };
    bool saveArmed = false;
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
        const auto calls = static_cast<std::int64_t>(host.callLog().size());
        if (idles == 1) {
            for (std::size_t n = 0; n < plan.autosavesAtCall.size(); ++n) {
                const std::int64_t at = plan.autosavesAtCall[n];
                if (at > calls) {
                    host.afterCall("", static_cast<int>(at - calls),
                                   [&autosave, &host, project, n] { autosave(host, project, n); });
                }
            }
        }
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
