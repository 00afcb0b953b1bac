/*
 * Builds complete setup packages on disk, damages them in one way or another and checks what
 * packagePayload says. The digest passed in decides which check is reached: a digest of the
 * original manifest exposes an edited one, while a digest of the edited text lets it through to
 * the decoder, the file list or the file hashes.
 */
#include "InstallerFixtures.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Sha256.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using namespace fixture;

const std::string damaged = "The setup package was changed or damaged. Download a fresh copy.";
const std::string unexpectedList = "The setup package has an unexpected file list.";

// Discards the verified package and keeps only the text of the refusal, which is empty if the
// package is accepted.
std::string refusal(const PackageFixture& package, const std::string& expectedDigest) {
    return fixture::refusal([&] { packagePayload(package.contents, expectedDigest); });
}

// The search goes on after the inserted text. This matters when the replacement contains what was
// searched for, as with the extra file below, whose text again begins with the "files" key;
// starting at the same place would never end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

TEST(PackagePayload, ReturnsTheVerifiedPayloadAndManifest) {
    const PackageFixture package;
    const std::string digest = package.writeManifest(package.standardManifest());
    const VerifiedPackage verified = packagePayload(package.contents, digest);
    EXPECT_EQ(verified.payload, package.payload);
    EXPECT_EQ(verified.manifest.version, "0.99");
    EXPECT_EQ(verified.manifest.notices.size(), 4u);
    // The notices as verified, for the setup window to show without reading them again.
    std::map<std::string, Bytes> notices;
    for (const char* name : {"agreement.txt", "privacy.txt", "third-party.txt", "README.txt"}) {
        notices.emplace(name, bytes("Notice " + std::string(name) + "\n"));
    }
    EXPECT_EQ(verified.notices, notices);
}

TEST(PackagePayload, RefusesAManifestThatDiffersFromTheBuiltInDigest) {
    const PackageFixture package;
    const std::string manifest = package.standardManifest();
    const std::string digest = package.writeManifest(manifest);
    // Still valid JSON, one byte changed.
    std::string edited = manifest;
    // Six characters, quotes included, replaced by six others: the length stays the same. The
    // digest from the first writeManifest is kept, so it no longer belongs to the text on disk.
    edited.replace(edited.find("\"0.99\""), 6, "\"0.98\"");
    package.writeManifest(edited);
    EXPECT_EQ(refusal(package, digest), damaged);
}

TEST(PackagePayload, RefusesAnUnexpectedFileList) {
    const PackageFixture package;
    const std::string manifest = package.standardManifest();
    const std::string fourthFile =
        "\"files\":{\"UserPlugins/extra.dylib\":\"" + std::string(64, 'a') + "\",";
    // Each edit leaves valid JSON behind, so the refusal comes from the content and not from the
    // decoder.
    const std::pair<std::string, std::string> edits[] = {
        {"\"version\":\"0.99\"", "\"version\":\"1.0\""},
        {"\"schema\":1", "\"schema\":2"},
        {"\"files\":{", fourthFile},
        {"\"README.txt\"", "\"README.md\""},
    };
    for (const auto& [from, to] : edits) {
        std::string edited = manifest;
        replaceAll(edited, from, to);
        // writeManifest returns the digest of the edited text, so the digest check passes and the
        // file list is what gets refused.
        EXPECT_EQ(refusal(package, package.writeManifest(edited)), unexpectedList) << to;
    }
    std::string withoutReadme = manifest;
    const auto readme = withoutReadme.find(",\"README.txt\"");
    // Erases from the comma before the key up to the closing brace of its object, and keeps that
    // brace so that the text remains valid JSON.
    withoutReadme.erase(readme, withoutReadme.find('}', readme) - readme);
    EXPECT_EQ(refusal(package, package.writeManifest(withoutReadme)), unexpectedList)
        << withoutReadme;
}

TEST(PackagePayload, NamesThePayloadFileThatFailedVerification) {
    for (const auto& [installPath, place] : payloadLocations()) {
        const std::string& location = place; // a binding that lambdas may capture
        // Builds a new package for each call, so that one kind of damage does not carry over into
        // the next. The digest is taken before the change, and the manifest itself stays as it
        // was.
        const auto damage = [&](const std::function<void(const fs::path&)>& change) {
            const PackageFixture package;
            const std::string digest = package.writeManifest(package.standardManifest());
            change(package.contents / location);
            return refusal(package, digest);
        };
        const std::string message = "A package file failed verification: " + installPath;
        EXPECT_EQ(damage([](const fs::path& file) { fs::remove(file); }), message);
        EXPECT_EQ(damage([](const fs::path& file) { writeFile(file, "altered"); }), message);
        fs::path link;
        const std::string linkMessage = damage([&](const fs::path& file) {
            // The bytes behind the link are the original ones and would pass the hash check; being
            // a link is the only fault.
            fs::rename(file, file.string() + ".real");
            fs::create_symlink(file.string() + ".real", file);
            // The package is local to the helper, so its path has to be handed out here for the
            // expected message. Only its text is used afterwards.
            link = file;
        });
        EXPECT_EQ(linkMessage, "Expected a regular file: " + link.string());
    }
}

TEST(PackagePayload, NamesTheNoticeThatFailedVerification) {
    for (const std::string_view notice : noticeFiles) {
        const PackageFixture package;
        const std::string digest = package.writeManifest(package.standardManifest());
        writeFile(package.contents / "Resources" / notice, "edited");
        EXPECT_EQ(refusal(package, digest),
                  "A package notice failed verification: " + std::string(notice));
    }
    const PackageFixture package;
    const std::string digest = package.writeManifest(package.standardManifest());
    // A missing notice gives the same message as an edited one, not an error from the file system.
    fs::remove(package.contents / "Resources/README.txt");
    EXPECT_EQ(refusal(package, digest), "A package notice failed verification: README.txt");
}

TEST(PackagePayload, ReportsOneMessageWhenSeveralFilesAreDamaged) {
    const PackageFixture package;
    const std::string digest = package.writeManifest(package.standardManifest());
    writeFile(package.contents / payloadLocations().at(std::string(libraryPath)), "x");
    writeFile(package.contents / payloadLocations().at(std::string(templatePath)), "y");
    writeFile(package.contents / "Resources/privacy.txt", "z");
    const std::string message = refusal(package, digest);
    // Either damaged payload file may be named, so the test does not depend on the order in which
    // they are checked. The damaged privacy notice must not be the one reported.
    EXPECT_TRUE(message == "A package file failed verification: " + std::string(libraryPath) ||
                message == "A package file failed verification: " + std::string(templatePath))
        << message;
}

TEST(PackagePayload, PassesReadAndDecodingFailuresThrough) {
    const PackageFixture package;
    // No manifest has been written yet, so reading it fails, and the file system's own exception
    // must come through.
    EXPECT_THROW(packagePayload(package.contents, std::string(64, '0')), fs::filesystem_error);
    const std::string digest = package.writeManifest("{\"schema\":1,\"version\":\"0.99\"}");
    // The digest matches, so the decoder is reached and fails on the missing keys. An InstallError
    // is caught separately because the installer's own wording would be wrong here; any other
    // standard exception is what the test wants.
    try {
        packagePayload(package.contents, digest);
        ADD_FAILURE() << "accepted a manifest without files";
    } catch (const InstallError& error) {
        ADD_FAILURE() << error.what();
    } catch (const std::exception&) {
    }
}

} // namespace
} // namespace tonvik
