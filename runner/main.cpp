// tonvik_listen_run: runs a whole blind Listen Run of a scene in the simulated REAPER, through
// the panel of the extension library it loads, and leaves the sources, every render, the
// panel's screenshots, report.md and search.svg in the output folder. Needs a display. The folder
// is written beside it first and takes its place only when whole; a scene that cannot be read
// leaves nothing, and an existing folder is replaced only when an earlier run wrote it (or it
// is empty). Exits 1 when a check fails, 2 for a bad scene, bad arguments or a folder refused.

#include "runner/PanelListenRun.h"
#include "runner/RunOutputFolder.h"
#include "runner/RunReport.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <latch>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Every run leaves this file in its output folder: only a folder that holds it (or none at
// all) is ever replaced, so a folder of the user's named by mistake is never deleted.
constexpr const char* kRunStamp = ".tonvik-listen-run";

// Why the run must not replace what is at the path; empty when it may.
std::string replacementRefusal(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    if (error || status.type() != fs::file_type::directory) {
        return "exists and is not a folder an earlier run wrote; nothing was changed";
    }
    if (fs::is_regular_file(fs::symlink_status(path / kRunStamp, error)) ||
        fs::is_empty(path, error)) {
        return error ? error.message() : std::string();
    }
    return "holds what no earlier run wrote; name a new folder or one of an earlier run's "
           "output (nothing was changed)";
}

// SIGTERM and SIGINT end the program at once, whatever its libraries make of them (AppKit's would
// have it wait for a run loop that the run does not turn): they are held back from every thread
// and taken by one of their own, which ends the program with the status a shell gives a program
// the signal ended. The output stays in the staging folder beside the one named.
void endOnTerminationSignals() {
    // A program a shell starts in the background has SIGINT ignored, and an ignored signal is
    // lost before it could be waited for.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return;
    }
    // The program goes on only once the thread runs: one that exits while the thread is still
    // being set up (a bad scene is refused in a few milliseconds) would leave the sanitizer's
    // half-made record of it, which the leak check reports.
    static std::latch running(1);
    std::thread([signals] {
        running.count_down();
        int taken = 0;
        if (sigwait(&signals, &taken) == 0) {
            const char* name = taken == SIGTERM ? "SIGTERM" : "SIGINT";
            const std::string line = std::string("tonvik_listen_run: ended by ") + name + "\n";
            (void)!write(STDERR_FILENO, line.data(), line.size());
            _exit(128 + taken);
        }
    }).detach();
    running.wait();
}

} // namespace

int main(int argc, char** argv) {
    endOnTerminationSignals();
    if (argc != 3) {
        std::cerr << "usage: tonvik_listen_run SCENE.json OUTPUT-FOLDER\n";
        return 2;
    }
    const std::string scenePath = argv[1];
    // The project's items name their sources by absolute paths, as REAPER's do.
    std::string named;
    const std::optional<tonvik::host::RunOutputFolder> folder =
        tonvik::host::runOutputFolder(argv[2], named);
    if (!folder) {
        std::cerr << "tonvik_listen_run: " << argv[2] << ": " << named << "\n";
        return 2;
    }
    const fs::path& output = folder->output;
    const fs::path& staging = folder->staging;
    const tonvik::host::SceneReadResult read = tonvik::host::readListenScene(scenePath);
    if (!read.scene) {
        std::cerr << "tonvik_listen_run: " << read.error << "\n";
        return 2;
    }
    for (const fs::path& path : {output, staging}) {
        if (const std::string refusal = replacementRefusal(path); !refusal.empty()) {
            std::cerr << "tonvik_listen_run: " << path.string() << ": " << refusal << "\n";
            return 2;
        }
    }
    std::error_code error;
    fs::remove_all(staging, error);
    fs::create_directories(staging, error);
    if (!error) {
        std::ofstream(staging / kRunStamp) << "An output folder of tonvik_listen_run.\n";
    }
    if (error) {
        std::cerr << "tonvik_listen_run: " << staging.string() << ": " << error.message() << "\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const tonvik::host::RunLog log = tonvik::host::runListenSceneThroughPanel(
        *read.scene, staging.string(), TONVIK_EXTENSION_LIBRARY);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ofstream(staging / "report.md")
        << tonvik::host::listenRunReport(*read.scene, log, seconds);
    std::ofstream(staging / "search.svg") << tonvik::host::searchPicture(*read.scene, log);
    // The folder may have changed hands while the run played.
    if (const std::string refusal = replacementRefusal(output); !refusal.empty()) {
        std::cerr << "tonvik_listen_run: " << output.string() << ": " << refusal
                  << "; this run's output is in " << staging.string() << "\n";
        return 2;
    }
    fs::remove_all(output, error);
    fs::rename(staging, output, error);
    if (error) {
        std::cerr << "tonvik_listen_run: " << output.string() << ": " << error.message() << "\n";
        return 2;
    }
    for (const tonvik::host::CheckResult& check : log.checks) {
        std::cout << (check.passed ? "pass: " : "FAIL: ") << check.name
                  << (check.detail.empty() ? "" : " (" + check.detail + ")") << "\n";
    }
    if (!log.failure.empty()) {
        std::cout << "The run stopped: " << log.failure << "\n";
    }
    const bool passed = tonvik::host::runPassed(log);
    std::cout << (passed ? "Listen Run passed" : "Listen Run FAILED") << " in " << seconds
              << " s; see " << (output / "report.md").string() << "\n";
    return passed ? 0 : 1;
}
