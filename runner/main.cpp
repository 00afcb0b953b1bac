// tonvik_listen_run: runs a whole blind Listen Run of a scene in the simulated REAPER, through
// the panel of the extension library it loads, and leaves the sources, every render, the
// panel's screenshots, report.md and search.svg in the output folder. Needs a display. The folder
// is written beside it first and takes its place only when whole; a scene that cannot be read
// leaves nothing. Exits 1 when a check fails, 2 for a bad scene or bad arguments.

#include "runner/PanelListenRun.h"
#include "runner/RunReport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tonvik_listen_run SCENE.json OUTPUT-FOLDER\n";
        return 2;
    }
    const std::string scenePath = argv[1];
    // The project's items name their sources by absolute paths, as REAPER's do.
    std::error_code absolute;
    const fs::path output = fs::absolute(argv[2], absolute);
    if (absolute) {
        std::cerr << "tonvik_listen_run: " << argv[2] << ": " << absolute.message() << "\n";
        return 2;
    }
    const tonvik::host::SceneReadResult read = tonvik::host::readListenScene(scenePath);
    if (!read.scene) {
        std::cerr << "tonvik_listen_run: " << read.error << "\n";
        return 2;
    }
    const fs::path staging = output.string() + ".partial";
    std::error_code error;
    fs::remove_all(staging, error);
    fs::create_directories(staging, error);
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
