#include "runner/CrashRun.h"

#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/projectstate/ReaperProjectState.h"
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
            items += "(" + numberText(item->info.at("D_POSITION")) + " " +
                     numberText(item->info.at("D_LENGTH")) + " " +
                     (take != nullptr ? numberText(take->info.at("D_VOL")) : "-") + " " +
                     folderFile(file != nullptr ? file : "", folder) + ")";
        }
        state.entries["items " + name] = items.empty() ? "(none)" : items;
    }
    state.entries["audition tracks/reaching the outputs"] = std::to_string(auditionHeard);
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
void addExtensionState(ProjectState& state, const standin::ExtStateMap& extState) {
    for (const auto& [key, value] : extState) {
        if (key.first == kExtensionSection && !value.empty()) {
            state.entries["extension state/" + key.second] =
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

} // namespace

int runCrashChild(const ListenScene& scene, const std::string& workFolder, const CrashPlan& plan) {
    const fs::path work(workFolder);
    fs::create_directories(work / "project");
    fs::create_directories(work / "output");
    const std::string folder = (work / "project").string();
    std::string phase = "preparation";
    std::int64_t idles = 0;
    std::int64_t settledPoints = 0;
    std::string settledAt; // "point idles" lines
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
        const std::string reference = stateText(crashState(host, *project, folder));
        writeText(work / "reference.txt", reference);
        ++settledPoints;
        // The run without save or kill keeps every point the user knew and the idle points
        // passed by then, for a save inside the command that ends at one.
        if (plan.saveAtIdle < 0 && plan.saveAtCall < 0) {
            writeText(work / ("settled-" + std::to_string(settledPoints) + ".txt"), reference);
            settledAt += std::to_string(settledPoints) + " " + std::to_string(idles) + "\n";
            writeText(work / "settled.txt", settledAt);
        }
    };
    // The autosave writes the project as it is now: between two of the extension's commands,
    // or inside one, between two of its REAPER calls.
    const auto save = [&](standin::ReaperStandin& host, ReaProject* project) {
        saved = true;
        standin::writeProjectFileText(host.saveProject(project), (work / "saved.rpp").string());
        writeText(work / "save.txt", callsAndPhase(host, phase));
        if (plan.saveAtCall >= 0) {
            writeText(work / "save-point.txt",
                      std::to_string(settledPoints) + " " + std::to_string(idles) + "\n");
        }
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

// The reference with the extension's part as the project held it at the save, but for the
// records a restore gives back and clears.
ProjectState withExtensionStateAtSave(ProjectState reference, const standin::ProjectFile& saved) {
    std::erase_if(reference.entries,
                  [](const auto& entry) { return entry.first.starts_with("extension state/"); });
    standin::ExtStateMap kept = saved.extState;
    std::erase_if(kept, [](const auto& entry) { return restoreRecordKey(entry.first.second); });
    addExtensionState(reference, kept);
    return reference;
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

    // Judged by what the reopened project holds: it must be one of the projects the user knew.
    const ProjectState reopened = crashState(host, *project, folder);
    std::string lost;
    for (const ProjectState& reference : referencesAtSave(work)) {
        const std::string difference =
            stateDifference(withExtensionStateAtSave(reference, *saved), reopened, kNotReopened);
        if (difference.empty()) {
            lost.clear();
            break;
        }
        lost += (lost.empty() ? "" : "; or, as the command would have left it: ") + difference;
    }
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
