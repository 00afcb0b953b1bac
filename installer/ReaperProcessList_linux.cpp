/*
 * Looks for a running REAPER by reading the name of one process after another under /proc,
 * stopping at the first match.
 */
#include "installer/ReaperProcessList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace tonvik {
namespace {

// /proc also holds entries such as "meminfo" and "self"; process folders are named by digits
// alone.
bool isProcessFolder(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool reaperIsRunning() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        if (!isProcessFolder(entry->path().filename().string())) {
            continue;
        }
        // "comm" holds the executable's file name; a process that ends meanwhile reads empty.
        std::ifstream comm(entry->path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Folds ASCII letters whatever the locale is. The whole name is then compared, so "Reaper"
        // matches but "reaper2" does not.
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        if (name == "REAPER") {
            return true;
        }
    }
    return false;
}

} // namespace tonvik
