/*
 * Runs the manifest tool in-process on a small package of made-up files and inspects the manifest
 * and the header it writes. A scene creates the files and a complete argument list, and the tests
 * run that list as it is or with one part altered. They cover the digests written, the header left
 * untouched when nothing changed, links at the output paths, and refusals that must leave no
 * output behind.
 */
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"
#include "installer/PackageManifest.h"
#include "installer/PackageVerification.h"
#include "installer/Sha256.h"
#include "installer/package/PackageManifestTool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tonvik {
namespace {

using namespace fixture;

// A package's files in a temporary folder and the tool's arguments naming them.
struct ToolScene {
    // Members are initialized in the order declared: the two paths are built from the folder, and
    // the arguments from the two paths, so this order has to stay.
    TemporaryFolder folder;
    fs::path manifest = folder.path() / "Contents" / "Resources" / "manifest.json";
    fs::path header = folder.path() / "generated" / "ExpectedManifestDigest.h";
    std::vector<std::string> arguments{"--manifest", manifest.string(), "--header",
                                       header.string()};

    // Appends one NAME=FILE argument per install path and then per notice, after the four option
    // words. The install paths thus start at index 4 and the last argument is the last notice,
    // which the tests below expect to be README.txt.
    ToolScene() {
        std::vector<std::string_view> names(installPaths.begin(), installPaths.end());
        names.insert(names.end(), noticeFiles.begin(), noticeFiles.end());
        for (std::size_t index = 0; index < names.size(); ++index) {
            const fs::path file = folder.path() / ("file" + std::to_string(index));
            writeFile(file, "content of " + std::string(names[index]));
            arguments.push_back(std::string(names[index]) + "=" + file.string());
        }
    }

    // The tool's message, or "" when it succeeded.
    std::string run(const std::vector<std::string>& with) const {
        std::ostringstream errors;
        const int status = runPackageManifestTool(with, errors);
        // Status and message have to agree on every run: zero with no message, or nonzero with
        // one.
        EXPECT_EQ(status == 0, errors.str().empty()) << errors.str();
        return errors.str();
    }
    std::string run() const { return run(arguments); }
};

TEST(PackageManifestTool, PinsEveryFileAndCompilesInTheManifestsDigest) {
    const ToolScene scene;
    ASSERT_EQ(scene.run(), "");
    const std::optional<std::string> manifestText = readFile(scene.manifest);
    ASSERT_TRUE(manifestText);
    const PackageManifest manifest = decodePackageManifest(bytes(*manifestText));
    EXPECT_TRUE(hasExpectedFileList(manifest));
    EXPECT_EQ(manifest.files.at(std::string(normGainPath)),
              sha256(bytes("content of " + std::string(normGainPath))));
    EXPECT_EQ(manifest.notices.at("README.txt"), sha256(bytes("content of README.txt")));
    const std::optional<std::string> header = readFile(scene.header);
    ASSERT_TRUE(header);
    // The digest is taken from the manifest as it lies on disk, so the header has to match the
    // exact bytes written, not just equivalent JSON.
    EXPECT_NE(header->find("inline constexpr std::string_view expectedManifestSHA256 =\n    \"" +
                           sha256(bytes(*manifestText)) + "\";"),
              std::string::npos)
        << *header;
}

// An unchanged package leaves the header as it was, so that the setup program is not rebuilt;
// a changed file changes it.
TEST(PackageManifestTool, RewritesTheHeaderOnlyForANewDigest) {
    ToolScene scene;
    ASSERT_EQ(scene.run(), "");
    // Set an hour back, so that a rewrite shows as a new time even where file times are coarse.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(scene.header, old);
    ASSERT_EQ(scene.run(), "");
    EXPECT_EQ(fs::last_write_time(scene.header), old);
    const std::string before = *readFile(scene.header);

    // The last argument has the form README.txt=path. The text after the first equals sign is the
    // file to change; here that sign is at 10, so the path starts at 11.
    const std::string& readme = scene.arguments.back();
    writeFile(readme.substr(readme.find('=') + 1), "another README");
    ASSERT_EQ(scene.run(), "");
    EXPECT_NE(*readFile(scene.header), before);
    EXPECT_NE(fs::last_write_time(scene.header), old);
}

// A link at the manifest's or the header's place is replaced by the file, never written
// through.
TEST(PackageManifestTool, WritesNothingThroughALinkAtItsOutputs) {
    const ToolScene scene;
    const fs::path other = scene.folder.path() / "other.txt";
    writeFile(other, "another file");
    for (const fs::path& output : {scene.manifest, scene.header}) {
        // The tool has not run yet, so the output folders must be made before links can be put in
        // them.
        fs::create_directories(output.parent_path());
        fs::create_symlink(other, output);
    }
    ASSERT_EQ(scene.run(), "");
    EXPECT_EQ(readFile(other), "another file");
    // symlink_status looks at the entry itself. Plain status would follow a link to other.txt and
    // report a regular file even if the link were still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scene.manifest)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scene.header)));
}

TEST(PackageManifestTool, RefusesAMissingFileAStrangeNameAndAnIncompleteList) {
    const ToolScene scene;
    const std::string missing = (scene.folder.path() / "nothing").string();
    const std::vector<std::string>& all = scene.arguments;
    // Lacks only the README.txt argument, so a case can put a faulty one in its place without
    // naming that notice twice.
    const std::vector<std::string> withoutLast(all.begin(), all.end() - 1);
    auto with = [&](std::string extra) {
        std::vector<std::string> arguments = withoutLast;
        arguments.push_back(std::move(extra));
        return arguments;
    };
    // Each list has one thing wrong. Index 5 is the second install path, so adding it again names
    // it twice; skipping the first two words drops --manifest with its value; and a final --header
    // has no value after it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {with("README.txt=" + missing), "Missing package file: " + missing},
        {with("Effects/Other.jsfx=" + missing), "Not an install path or a notice file name: "
                                                "Effects/Other.jsfx"},
        {with("README.txt"), "Expected NAME=FILE, not: README.txt"},
        {with("README.txt="), "Expected NAME=FILE, not: README.txt="},
        {with(all[5]), "Named twice: "},
        {withoutLast, "the three install paths and the four notices"},
        {std::vector<std::string>(all.begin() + 2, all.end()), "Usage: "},
        {with("--header"), "--header needs a file"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const std::string errors = scene.run(arguments);
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(errors.rfind("tonvik_package_manifest: ", 0), 0u) << errors;
        EXPECT_NE(errors.find(message), std::string::npos) << errors;
        // All cases share one scene, so this holds only if no refused run, this one or an earlier
        // one, left an output.
        EXPECT_FALSE(fs::exists(scene.manifest));
        EXPECT_FALSE(fs::exists(scene.header));
    }
}

} // namespace
} // namespace tonvik
