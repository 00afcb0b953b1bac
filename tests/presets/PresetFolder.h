#pragma once

// A fresh folder under the system's temporary directory for each library test, with the
// files, links and foreign objects the test places there, and a picture of everything in it
// to compare before and after an operation.

#include "presets/FxTargetPreset.h"
#include "presets/FxTargetPresetJson.h"
#include "presets/FxTargetPresetLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace tonvik::fixture {

namespace fs = std::filesystem;

// Its members are public, so that tables of cases can prepare the folder.
class PresetFolderTest : public ::testing::Test {
  public:
    static fs::path makeRoot() {
        std::string pattern = (fs::temp_directory_path() / "tonvik-presets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        return pattern;
    }
    ~PresetFolderTest() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static void write(const fs::path& path, std::string_view bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.flush()) << path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    // Writes the preset's file text under a name of the test's choosing.
    void writePreset(const std::string& name, const FxTargetPreset& preset) const {
        write(folder / name, serializeFxTargetPresetJson(preset));
    }

    // Everything under the root by relative path: a file's bytes, "-> target" for a link,
    // "<folder>" for a folder.
    std::map<std::string, std::string> snapshot() const { return snapshotOf(root); }
    static std::map<std::string, std::string> snapshotOf(const fs::path& top) {
        std::map<std::string, std::string> seen;
        for (auto entry = fs::recursive_directory_iterator(top);
             entry != fs::recursive_directory_iterator(); ++entry) {
            const std::string relative = entry->path().lexically_relative(top).string();
            if (entry->is_symlink()) {
                seen[relative] = "-> " + fs::read_symlink(entry->path()).string();
            } else if (entry->is_directory()) {
                seen[relative] = "<folder>";
            } else {
                seen[relative] = read(entry->path());
            }
        }
        return seen;
    }

    // The one entry a scan of the library lists.
    static FxPresetLibraryEntry onlyEntry(const FxTargetPresetLibrary& library) {
        FxPresetLibraryScan scan = library.scan();
        EXPECT_EQ(scan.entries.size(), 1u);
        EXPECT_TRUE(scan.faults.empty());
        return scan.entries.empty() ? FxPresetLibraryEntry{} : scan.entries.front();
    }

    fs::path root = makeRoot();
    fs::path folder = root / "Tonvik" / "FX Target Presets"; // missing until a test makes it
    FxTargetPresetLibrary library{folder};
};

// A preset of the sample's form under another plug-in identifier and name.
inline FxTargetPreset presetOf(FxTargetPreset preset, std::string fxIdent, std::string name) {
    preset.plugin.fxIdent = std::move(fxIdent);
    preset.name = std::move(name);
    return preset;
}

} // namespace tonvik::fixture
