/*
 * Checks the package that the build itself laid out, not a made-up one, against the digest
 * compiled into the setup program. The first two tests read it in place and compare its payload,
 * notices and manifest with the source files and the fixed name lists. The last one damages a copy
 * and expects the refusal message.
 */
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"
#include "installer/PackageVerification.h"
#include "installer/package/ExpectedManifestDigest.h"

#include <gtest/gtest.h>

#include <set>

namespace tonvik {
namespace {

using namespace fixture;

// Both paths come from macros that the build has to define, so these tests need the package to be
// laid out before they run.
const fs::path contents = TONVIK_PACKAGE_CONTENTS;
const fs::path assets = TONVIK_ASSETS_DIR;

Bytes fileBytes(const fs::path& path) {
    // A missing file is reported with its path and then counts as empty, so the test goes on and
    // compares the remaining files.
    const std::optional<std::string> text = readFile(path);
    EXPECT_TRUE(text) << path;
    return bytes(text.value_or(""));
}

// The package the build laid out verifies with the digest the setup program is compiled
// with, and carries exactly the files it was made from.
TEST(BuiltPackage, VerifiesWithTheCompiledDigestAndCarriesTheSuppliedFiles) {
    const VerifiedPackage package = packagePayload(contents, expectedManifestSHA256);
    const PayloadMap payload{
        {std::string(libraryPath), fileBytes(TONVIK_EXTENSION_LIBRARY)},
        {std::string(normGainPath), fileBytes(assets / "Tonvik_Norm_Gain_Static.jsfx")},
        {std::string(templatePath), fileBytes(assets / "Tone Finder with LP and HP.json")},
    };
    // Comparing whole maps makes a surplus or missing file fail as well as a differing byte.
    EXPECT_EQ(package.payload, payload);
    const std::map<std::string, Bytes> notices{
        {"agreement.txt", fileBytes(assets / "license-agreement.txt")},
        {"privacy.txt", fileBytes(assets / "privacy-notice.txt")},
        {"third-party.txt", fileBytes(assets / "third-party-notices.txt")},
        {"README.txt", fileBytes(assets / "setup-readme.txt")},
    };
    EXPECT_EQ(package.notices, notices);
}

TEST(BuiltPackage, TheManifestListsExactlyTheThreeFilesAndTheFourNotices) {
    const PackageManifest manifest = packagePayload(contents, expectedManifestSHA256).manifest;
    std::set<std::string> files, notices;
    for (const auto& entry : manifest.files) {
        files.insert(entry.first);
    }
    for (const auto& entry : manifest.notices) {
        notices.insert(entry.first);
    }
    EXPECT_EQ(files, std::set<std::string>(installPaths.begin(), installPaths.end()));
    EXPECT_EQ(notices, std::set<std::string>(noticeFiles.begin(), noticeFiles.end()));
    EXPECT_EQ(manifest.version, "0.99");
    EXPECT_EQ(manifest.schema, 1);
}

TEST(BuiltPackage, OneChangedByteOfTheManifestIsADamagedPackage) {
    const TemporaryFolder folder;
    // The damage is done to a copy, because the other tests read the same built contents.
    const fs::path copy = folder.path() / "Contents";
    fs::copy(contents, copy, fs::copy_options::recursive);
    const fs::path manifestFile = copy / "Resources" / "manifest.json";
    std::string manifest = readFile(manifestFile).value();
    // Still JSON of the same shape: one hash digit changed.
    const std::size_t digit = manifest.find("\":\"", manifest.find("\"files\"")) + 3;
    // The search finds the first \":\" after \"files\", and the 3 steps over those characters to
    // the first hash digit: in \"a\":\"7f\" it lands on the 7. This needs JSON without spaces
    // around the colon. A 0 becomes 1 and any other digit becomes 0, so the byte always changes.
    manifest[digit] = manifest[digit] == '0' ? '1' : '0';
    writeFile(manifestFile, manifest);
    // The digest passed is still that of the unchanged manifest, so one differing digit must be
    // enough for the refusal.
    EXPECT_EQ(refusal([&] { packagePayload(copy, expectedManifestSHA256); }),
              "The setup package was changed or damaged. Download a fresh copy.");
}

} // namespace
} // namespace tonvik
