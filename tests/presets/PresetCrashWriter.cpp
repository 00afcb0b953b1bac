// The writer the crash sweep kills: it changes one folder of presets in a loop, as a user
// would from the panel, until it is killed. Every round replaces "Replaced" with its other
// version, renames "Before" to "After" or back, and saves or deletes "Saved"; a round starts
// from the listing, so it also settles what the writer killed before this one left.
//
// tonvik_preset_crash_writer FOLDER READY_FD: writes one byte to READY_FD once it runs.
// tonvik_preset_crash_writer FOLDER OPERATION STEP: runs the one operation (replace, rename,
// erase or save) on the folder the test prepared and kills itself right after the STEP-th
// step that changes the folder; it ends with 0 when the operation ended first.
#include "presets/FxPresetLibraryFiles.h"
#include "presets/FxTargetPresetLibrary.h"
#include "tests/presets/PresetCrashScene.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace tonvik;

const FxPresetLibraryEntry* entryNamed(const FxPresetLibraryScan& scan, const std::string& name) {
    for (const FxPresetLibraryEntry& entry : scan.entries) {
        if (entry.preset.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

void round(const FxTargetPresetLibrary& library) {
    const FxPresetLibraryScan scan = library.scan();
    if (const FxPresetLibraryEntry* replaced = entryNamed(scan, crash::kReplaced)) {
        const bool first = replaced->fingerprint == fingerprintPresetBytes(crash::replacedText(0));
        library.replace(*replaced, crash::replacedVersion(first ? 1 : 0));
    } else {
        library.saveAs(crash::replacedVersion(0));
    }
    if (const FxPresetLibraryEntry* before = entryNamed(scan, crash::kBefore)) {
        library.rename(*before, crash::kAfter);
    } else if (const FxPresetLibraryEntry* after = entryNamed(scan, crash::kAfter)) {
        library.rename(*after, crash::kBefore);
    } else {
        library.saveAs(crash::renamed(crash::kBefore));
    }
    if (const FxPresetLibraryEntry* saved = entryNamed(scan, crash::kSaved)) {
        library.erase(*saved, true);
    } else {
        library.saveAs(crash::renamed(crash::kSaved));
    }
}

int killedAtStep(const FxTargetPresetLibrary& library, const std::string& operation, int step) {
    const FxPresetLibraryScan scan = library.scan();
    int steps = 0;
    const presetfiles::ChangeSeam seam([&] {
        if (++steps == step) {
            std::raise(SIGKILL);
        }
    });
    const FxPresetLibraryEntry* entry = scan.entries.empty() ? nullptr : &scan.entries.front();
    if (operation == "save") {
        library.saveAs(crash::renamed(crash::kSaved));
    } else if (entry && operation == "replace") {
        library.replace(*entry, crash::replacedVersion(1));
    } else if (entry && operation == "rename") {
        library.rename(*entry, crash::kAfter);
    } else if (entry && operation == "erase") {
        library.erase(*entry, true);
    } else {
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4) {
        return killedAtStep(FxTargetPresetLibrary{std::string(argv[1])}, argv[2],
                            std::atoi(argv[3]));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER READY_FD | FOLDER OPERATION STEP\n", argv[0]);
        return 2;
    }
    const FxTargetPresetLibrary library{std::string(argv[1])};
    const int ready = std::atoi(argv[2]);
    const char running = 1;
    if (::write(ready, &running, 1) != 1) {
        return 2;
    }
    ::close(ready);
    for (;;) {
        round(library);
    }
}
