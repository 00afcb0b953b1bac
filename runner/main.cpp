// tonvik_listen_run: runs a whole blind Listen Run of a scene in the simulated REAPER, through
// the panel of the extension library it loads, and leaves the sources, every render, the
// panel's screenshots, report.md and search.svg in the output folder. Needs a display. The folder
// is written beside it first and takes its place only when whole; a scene that cannot be read
// leaves nothing, and an existing folder is replaced only when an earlier run wrote it (or it
// is empty). Exits 1 when a check fails, 2 for a bad scene, bad arguments or a folder refused.

#include "runner/PanelListenRun.h"
#include "runner/RunOutputFolder.h"
#include "runner/RunReport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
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
