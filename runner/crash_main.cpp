// tonvik_crash_run: kills Listen Runs of a scene at random moments and checks what a fresh
// REAPER opens from the autosaved project.
//   tonvik_crash_run SCENE.json WORK-FOLDER FIRST-SEED KILLS [JOBS] [--inside-commands]
// Each kill runs in a child process: the autosave at a random idle point (or, with
// --inside-commands, for half the kills right after a random REAPER call inside a command that
// may have changed the project), the kill right after it or after a random number of calls;
// then a fresh process opens the saved project, restores it and compares it with the project
// the user knew at the save, and the stored texts with those the run reported as it went. Each
// kill comes with 12 earlier autosaves inside commands, a third right after a write of a
// record, a third right after a write of a stored text, each reopened as a crash right after it
// would leave it. Every failure prints its seed and its save and kill points; exits 1
// when any kill lost something. JOBS kills (4 unless given) run at once.
//   tonvik_crash_run one SCENE.json WORK-FOLDER SEED                (one kill of a sweep)
//   tonvik_crash_run child SCENE.json FOLDER SAVE-IDLE KILL-CALL [SAVE-CALL [AUTOSAVES]]
//                                                                  (one run under a plan)
//   tonvik_crash_run reopen FOLDER                                 (the fresh REAPER)

#include "runner/CrashRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tonvik::host;

namespace {

struct IdlePoint {
    std::int64_t calls = 0;
    std::string phase;
};

// "calls phase" lines.
std::vector<IdlePoint> readPoints(const fs::path& path) {
    std::vector<IdlePoint> points;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        IdlePoint point;
        fields >> point.calls;
        std::getline(fields >> std::ws, point.phase);
        points.push_back(point);
    }
    return points;
}

// The calls after which the run without save or kill may have changed the project ("call
// name" lines), past its first idle point (where saves inside commands are armed).
std::vector<IdlePoint> changesInside(const fs::path& measured,
                                     const std::vector<IdlePoint>& profile) {
    std::vector<IdlePoint> changes = readPoints(measured / "changes.txt");
    std::erase_if(changes, [&profile](const IdlePoint& change) {
        return change.calls <= profile.front().calls;
    });
    return changes;
}

// How many earlier autosaves each kill comes with: each is a project a crash right after it
// would leave, so that one run tries many moments of its commands.
constexpr std::size_t kAutosaves = 12;

// The autosaves before the call, as the child takes them ("cN" after the Nth call, "rN" and
// "tN" after the Nth write of a record and of a stored text, counted from the first idle
// point): a third right after a write of a record a restore rests on, a third right after a
// write of a stored text, a third after any other change.
std::string autosavesBefore(const std::vector<IdlePoint>& changes, std::int64_t before,
                            std::mt19937_64& random) {
    std::array<std::vector<std::int64_t>, 3> kinds; // records, stored texts, any change: calls
    for (const IdlePoint& change : changes) {
        if (change.phase == "SetProjExtState record") {
            kinds[0].push_back(change.calls);
        } else if (change.phase == "SetProjExtState text") {
            kinds[1].push_back(change.calls);
        }
        kinds[2].push_back(change.calls);
    }
    constexpr std::array<char, 3> kMarks = {'r', 't', 'c'};
    std::string autosaves;
    for (std::size_t n = 0; n < kAutosaves; ++n) {
        std::size_t kind = n % 3;
        const auto reached = [&](std::size_t k) {
            return static_cast<std::size_t>(
                std::lower_bound(kinds[k].begin(), kinds[k].end(), before) - kinds[k].begin());
        };
        kind = reached(kind) == 0 ? 2 : kind;
        if (reached(kind) == 0) {
            break;
        }
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(0, reached(kind) - 1)(random);
        autosaves += std::string(autosaves.empty() ? "" : ",") + kMarks[kind] +
                     std::to_string(kind == 2 ? kinds[2][at] : static_cast<std::int64_t>(at + 1));
    }
    return autosaves;
}

// Starts this program again with the arguments; the child's id, or -1.
pid_t startSelf(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        static char self[] = "/proc/self/exe";
        argv.push_back(self);
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 ? status : -1;
}

int runSelf(const std::vector<std::string>& arguments) {
    return waitFor(startSelf(arguments));
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One kill from its seed: the child under the plan, then the fresh REAPER. Writes result.txt:
// "pass" or "FAIL", the save phase, the kill phase, then what failed.
// Beside the kills' results when the sweep saves inside commands too.
constexpr const char* kInsideCommands = "inside-commands";

int oneKill(const std::string& scene, const fs::path& root, std::uint64_t seed) {
    const std::vector<IdlePoint> profile = readPoints(root / "measure" / "profile.txt");
    if (profile.empty()) {
        return 2;
    }
    std::mt19937_64 random(seed);
    const std::int64_t lastCall = profile.back().calls;
    // With saves inside commands, half of them fall after a REAPER call inside a command, the
    // other half at an idle point.
    const bool insideCommand = fs::exists(root / kInsideCommands) && random() % 2 == 0;
    const std::int64_t saveAt = insideCommand
                                    ? -1
                                    : std::uniform_int_distribution<std::int64_t>(
                                          1, static_cast<std::int64_t>(profile.size()))(random);
    // A save inside a command falls right after a call that may have changed the project: where
    // a crash can find a command's work half done.
    const std::vector<IdlePoint> changes = changesInside(root / "measure", profile);
    if (changes.empty()) {
        return 2;
    }
    const std::int64_t savedCalls =
        insideCommand
            ? changes[std::uniform_int_distribution<std::size_t>(0, changes.size() - 1)(random)]
                  .calls
            : profile[static_cast<std::size_t>(saveAt - 1)].calls;
    // Every kill falls within the calls the run makes, so a child that ends on its own has
    // missed its kill.
    const int how = static_cast<int>(random() % 3);
    const std::int64_t room = lastCall - savedCalls;
    const std::int64_t killAt =
        how == 0 || room < 1 ? 0
        : how == 1           ? savedCalls + std::uniform_int_distribution<std::int64_t>(
                                      1, std::min<std::int64_t>(400, room))(random)
                   : std::uniform_int_distribution<std::int64_t>(savedCalls + 1, lastCall)(random);
    const std::string autosaves =
        autosavesBefore(changes, killAt == 0 ? savedCalls : killAt, random);
    const fs::path work = root / ("seed-" + std::to_string(seed));
    const int status =
        runSelf({"child", scene, work.string(), std::to_string(saveAt), std::to_string(killAt),
                 std::to_string(insideCommand ? savedCalls : -1), autosaves});
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const std::vector<IdlePoint> save = readPoints(work / "save.txt");
    const std::vector<IdlePoint> kill = readPoints(work / "kill.txt");
    const auto reopens = [](const fs::path& folder) {
        const int reopened = runSelf({"reopen", folder.string()});
        return WIFEXITED(reopened) && WEXITSTATUS(reopened) == 0;
    };
    bool passed = reopens(work) && killed;
    // Every earlier autosave the run got to, as a crash right after it would have left it.
    int autosavesKnown = 0, autosavesTried = 0;
    std::string autosaveLost;
    for (std::size_t n = 1; n <= kAutosaves; ++n) {
        const fs::path copy = work.string() + ".save-" + std::to_string(n);
        if (!fs::exists(copy / "saved.rpp")) {
            continue;
        }
        ++autosavesTried;
        if (reopens(copy)) {
            ++autosavesKnown;
            fs::remove_all(copy);
        } else if (autosaveLost.empty()) {
            const std::vector<IdlePoint> at = readPoints(copy / "save.txt");
            autosaveLost = "\n  autosave at call " + std::to_string(at.front().calls) + " (" +
                           at.front().phase + "): " + fileText(copy / "reopen.txt") +
                           "\n  its folder: " + copy.string();
        }
    }
    passed = passed && autosavesKnown == autosavesTried;
    std::ostringstream result;
    result << (passed ? "pass" : "FAIL") << "\n"
           << (save.empty() ? "(no save)" : save.front().phase) << "\n"
           << (killed && !kill.empty() ? kill.front().phase : "(run ended)") << "\n"
           << "seed " << seed << ": saved "
           << (insideCommand ? "inside a command" : "at idle " + std::to_string(saveAt))
           << " (call " << savedCalls << ", " << (save.empty() ? "?" : save.front().phase)
           << "), killed "
           << (killed && !kill.empty() ? "at call " + std::to_string(kill.front().calls) + " (" +
                                             kill.front().phase + ")"
                                       : std::string("never: the run ended on its own"))
           << "\n  " << fileText(work / "reopen.txt") << "\n  work folder: " << work.string()
           << "\n  earlier autosaves as the user knew them: " << autosavesKnown << " of "
           << autosavesTried << autosaveLost << "\n";
    std::ofstream(root / ("result-" + std::to_string(seed) + ".txt")) << result.str();
    if (passed) {
        fs::remove_all(work);
    }
    return passed ? 0 : 1;
}

int sweep(const std::string& scene, const fs::path& root, std::uint64_t firstSeed, int kills,
          int jobs, bool insideCommands) {
    fs::remove_all(root);
    if (insideCommands) {
        fs::create_directories(root);
        std::ofstream(root / kInsideCommands) << "saves inside commands too\n";
    }
    const fs::path measured = root / "measure";
    const std::vector<IdlePoint> profile =
        runSelf({"child", scene, measured.string(), "-1", "-1"}) == 0
            ? readPoints(measured / "profile.txt")
            : std::vector<IdlePoint>();
    if (profile.empty() || changesInside(measured, profile).empty()) {
        std::cout << "the run without a kill did not pass; see " << measured << "\n";
        return 2;
    }
    std::set<pid_t> running;
    for (int k = 0; k < kills || !running.empty();) {
        if (k < kills && static_cast<int>(running.size()) < jobs) {
            const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(k++);
            const pid_t child = startSelf({"one", scene, root.string(), std::to_string(seed)});
            if (child > 0) {
                running.insert(child);
            }
            continue;
        }
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        if (done > 0) {
            running.erase(done);
        } else if (errno != EINTR) {
            break;
        }
    }
    std::map<std::string, int> savePhases, killPhases;
    int passed = 0, killed = 0;
    for (int k = 0; k < kills; ++k) {
        const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(k);
        std::istringstream result(fileText(root / ("result-" + std::to_string(seed) + ".txt")));
        std::string verdict, savePhase, killPhase;
        std::getline(result, verdict);
        std::getline(result, savePhase);
        std::getline(result, killPhase);
        ++savePhases[savePhase.empty() ? "(no result)" : savePhase];
        ++killPhases[killPhase.empty() ? "(no result)" : killPhase];
        killed += killPhase != "(run ended)" && !killPhase.empty() ? 1 : 0;
        if (verdict == "pass") {
            ++passed;
        } else {
            std::cout << "FAIL "
                      << (verdict.empty() ? "seed " + std::to_string(seed) + ": no result\n"
                                          : result.str().substr(result.tellg()));
        }
    }
    const auto phases = [](const std::map<std::string, int>& counts) {
        std::string text;
        for (const auto& [phase, count] : counts) {
            text += (text.empty() ? "" : ", ") + phase + " " + std::to_string(count);
        }
        return text;
    };
    std::cout << "kills tried: " << kills << " (" << killed << " killed, " << kills - killed
              << " ended on their own)\nsaved during: " << phases(savePhases)
              << "\nkilled during: " << phases(killPhases)
              << "\nproject as the user knew it: " << passed << " of " << kills << "\n";
    return passed == kills ? 0 : 1;
}

// A run's temporary files (the simulated REAPER's resource folder with its renders) go into
// its folder: a killed child never removes its own, and the saved project it leaves names its
// renders there for the fresh REAPER. The kill's folder goes when the kill passed and stays,
// with what it failed on, when it did not.
void keepTemporaryFilesIn(const fs::path& folder) {
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool insideCommands = !args.empty() && args.back() == "--inside-commands";
    if (insideCommands) {
        args.pop_back();
    }
    // The project's items and renders name their files by absolute paths, as REAPER's do: a
    // work folder given relative is taken from where the program was started.
    const bool child = args.size() >= 5 && args.size() <= 7 && args[0] == "child";
    const bool reopen = args.size() == 2 && args[0] == "reopen";
    const std::size_t folderAt = child                                  ? 2
                                 : reopen                               ? 1
                                 : args.size() == 4 && args[0] == "one" ? 2
                                 : args.size() == 4 || args.size() == 5 ? 1
                                                                        : 0;
    if (folderAt != 0) {
        args[folderAt] = fs::absolute(args[folderAt]).string();
    }
    if (child || reopen) {
        keepTemporaryFilesIn(args[folderAt]);
    }
    if (child) {
        const SceneReadResult read = readListenScene(args[1]);
        if (!read.scene) {
            std::cerr << "tonvik_crash_run: " << read.error << "\n";
            return 2;
        }
        CrashPlan plan{.saveAtIdle = std::stoll(args[3]),
                       .saveAtCall = args.size() >= 6 ? std::stoll(args[5]) : -1,
                       .killAtCall = std::stoll(args[4])};
        std::istringstream autosaves(args.size() == 7 ? args[6] : "");
        for (std::string at; std::getline(autosaves, at, ',');) {
            if (at.size() < 2 || std::string_view("rtc").find(at[0]) == std::string_view::npos) {
                std::cerr << "tonvik_crash_run: " << at << ": not an autosave point\n";
                return 2;
            }
            (at[0] == 'r'   ? plan.autosavesAtRecordWrite
             : at[0] == 't' ? plan.autosavesAtTextWrite
                            : plan.autosavesAtCall)
                .push_back(std::stoll(at.substr(1)));
        }
        return runCrashChild(*read.scene, args[2], plan);
    }
    if (reopen) {
        const ReopenOutcome outcome = reopenAfterCrash(args[1]);
        std::ofstream(fs::path(args[1]) / "reopen.txt")
            << "restore: " << outcome.restoreMessage << " (" << outcome.records << ")"
            << (outcome.difference.empty() ? "" : "; not as before: " + outcome.difference);
        return outcome.passed ? 0 : 1;
    }
    if (args.size() == 4 && args[0] == "one") {
        return oneKill(args[1], args[2], std::stoull(args[3]));
    }
    if (args.size() == 4 || args.size() == 5) {
        return sweep(args[0], args[1], std::stoull(args[2]), std::stoi(args[3]),
                     args.size() == 5 ? std::max(1, std::stoi(args[4])) : 4, insideCommands);
    }
    std::cerr << "usage: tonvik_crash_run SCENE.json WORK-FOLDER FIRST-SEED KILLS [JOBS] "
                 "[--inside-commands]\n";
    return 2;
}
