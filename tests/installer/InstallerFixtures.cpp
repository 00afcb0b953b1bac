#include "InstallerFixtures.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Sha256.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace tonvik::fixture {

std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const InstallError& error) {
        return error.what();
    }
    return "";
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "tonvik-installer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = fs::canonical(pattern);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ResourceFolder::ResourceFolder() {
    writeFile(path() / "reaper.ini", "[reaper]\n");
    writeFile(path() / "Tonvik/FX Target Presets/Mine.json", "{\"mine\":true}");
}

void writeFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Snapshot snapshot(const fs::path& root) {
    Snapshot files;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string relative = fs::relative(entry->path(), root).string();
        if (relative == backupsPath || relative == lockPath) {
            entry.disable_recursion_pending();
        } else if (entry->is_symlink()) {
            files[relative] = "-> " + fs::read_symlink(entry->path()).string();
        } else if (entry->is_regular_file()) {
            files[relative] = *readFile(entry->path());
        }
    }
    return files;
}

std::vector<fs::path> backupFolders(const fs::path& root) {
    std::vector<fs::path> folders;
    if (fs::is_directory(root / backupsPath)) {
        for (const auto& entry : fs::directory_iterator(root / backupsPath)) {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

PayloadMap samplePayload(std::string_view tag) {
    const std::string suffix(tag);
    return {{std::string(libraryPath), bytes("library " + suffix)},
            {std::string(normGainPath), bytes("desc:Tonvik Norm Gain " + suffix)},
            {std::string(templatePath), bytes("{\"template\":\"" + suffix + "\"}")}};
}

void installed(const fs::path& root, std::string_view tag) {
    MacInstallTransaction(root, reaperClosed).install(samplePayload(tag), "0.99");
}

bool stoppedAfterChange(
    int n, const std::function<void(const MacInstallTransaction::ChangeObserver&)>& run) {
    constexpr int stopped = 77;
    const pid_t child = ::fork();
    if (child == 0) {
        int changes = 0;
        try {
            run([&] {
                if (++changes == n) {
                    ::_exit(stopped);
                }
            });
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != stopped)) {
        throw std::runtime_error("the stopped installer run failed on its own");
    }
    return WEXITSTATUS(status) == stopped;
}

PackageFixture::PackageFixture() {
    for (const auto& [installPath, location] : payloadLocations()) {
        const Bytes& content = payload.at(installPath);
        writeFile(contents / location, std::string(content.begin(), content.end()));
    }
    for (const std::string_view notice : noticeFiles) {
        writeFile(contents / "Resources" / notice, "Notice " + std::string(notice) + "\n");
    }
}

std::string PackageFixture::writeManifest(std::string_view text) const {
    writeFile(contents / "Resources/manifest.json", text);
    return sha256(bytes(text));
}

std::string PackageFixture::standardManifest() const {
    std::string files;
    for (const auto& [installPath, content] : payload) {
        files += (files.empty() ? "\"" : ",\"") + installPath + "\":\"" + sha256(content) + "\"";
    }
    std::string notices;
    for (const std::string_view notice : noticeFiles) {
        const std::string name(notice);
        notices += (notices.empty() ? "\"" : ",\"") + name + "\":\"" +
                   sha256(bytes(*readFile(contents / "Resources" / name))) + "\"";
    }
    return "{\"schema\":1,\"version\":\"0.99\",\"files\":{" + files + "},\"notices\":{" + notices +
           "}}";
}

} // namespace tonvik::fixture
