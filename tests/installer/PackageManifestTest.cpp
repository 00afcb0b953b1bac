/*
 * Checks the writer of the package manifest against its reader and against the file-list check. A
 * complete manifest is built in memory, then either written and read back or spoilt in one place
 * and handed to the writer, which must refuse it. No package on disk is needed, since the hashes
 * only have to look right.
 */
#include "InstallerFixtures.h"

#include "installer/InstallPaths.h"
#include "installer/PackageManifest.h"
#include "installer/PackageVerification.h"
#include "installer/Sha256.h"

#include <gtest/gtest.h>

#include <functional>

namespace tonvik {
namespace {

// Lists the expected install paths and notices, with the hash of each name standing where a file's
// hash belongs. That gives well-formed values that differ from one another, so a mix-up between
// entries would show when the manifest is read back.
PackageManifest completeManifest() {
    PackageManifest manifest{1, "0.99", {}, {}};
    for (const std::string_view path : installPaths) {
        manifest.files[std::string(path)] = sha256(fixture::bytes(path));
    }
    for (const std::string_view name : noticeFiles) {
        manifest.notices[std::string(name)] = sha256(fixture::bytes(name));
    }
    return manifest;
}

TEST(PackageManifestWriter, WritesWhatTheReaderReadsBackAndPackagePayloadAccepts) {
    const PackageManifest manifest = completeManifest();
    const Bytes written = encodePackageManifest(manifest);
    EXPECT_EQ(decodePackageManifest(written), manifest);
    EXPECT_TRUE(hasExpectedFileList(decodePackageManifest(written)));
    // One manifest, one text: the digest compiled into the setup program depends on it.
    EXPECT_EQ(encodePackageManifest(decodePackageManifest(written)), written);
}

// Everything the reader or packagePayload's file-list check would refuse, the writer refuses
// before a byte is written.
TEST(PackageManifestWriter, RefusesWhatWouldNotVerify) {
    // Has the right length and only lower-case hex digits, so the cases that add an entry with it
    // can be refused only for the entry itself.
    const std::string aHash = std::string(64, 'a');
    const std::pair<const char*, std::function<void(PackageManifest&)>> edits[] = {
        {"schema 2", [](PackageManifest& m) { m.schema = 2; }},
        {"version 1.0", [](PackageManifest& m) { m.version = "1.0"; }},
        {"no version", [](PackageManifest& m) { m.version.clear(); }},
        {"a fourth file", [&](PackageManifest& m) { m.files["UserPlugins/extra.dylib"] = aHash; }},
        {"no template", [](PackageManifest& m) { m.files.erase(std::string(templatePath)); }},
        {"no README.txt", [](PackageManifest& m) { m.notices.erase("README.txt"); }},
        {"a fifth notice", [&](PackageManifest& m) { m.notices["extra.txt"] = aHash; }},
        {"a notice among the files", [&](PackageManifest& m) { m.files["README.txt"] = aHash; }},
        {"an upper-case hash",
         [&](PackageManifest& m) { m.files[std::string(libraryPath)] = std::string(64, 'A'); }},
        {"a short hash", [&](PackageManifest& m) { m.notices["privacy.txt"] = aHash.substr(1); }},
        {"a long hash", [&](PackageManifest& m) { m.notices["privacy.txt"] = aHash + "0"; }},
        {"a hash that is no hex",
         [&](PackageManifest& m) { m.files[std::string(normGainPath)] = std::string(64, 'g'); }},
        {"an empty hash", [](PackageManifest& m) { m.notices["agreement.txt"].clear(); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        // A fresh copy for every edit, so that each refusal comes from a single defect.
        PackageManifest manifest = completeManifest();
        edit(manifest);
        // Only the fact of a refusal is checked, not its wording; an empty text would mean that
        // the manifest was accepted.
        EXPECT_NE(fixture::refusal([&] { encodePackageManifest(manifest); }), "");
    }
}

} // namespace
} // namespace tonvik
