/*
 * Checks a setup package from the outside in: the manifest's bytes against the digest the caller
 * passes, its file list against the compiled-in names, then each payload and notice file against
 * its hash in the manifest. Each step relies on the one before, so the order must stay; the
 * manifest is not even parsed until its digest matches. The first mismatch throws, so a caller
 * gets a complete package or none.
 */
#include "installer/PackageVerification.h"

#include "installer/FileAccess.h"
#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Sha256.h"

#include <algorithm>
#include <system_error>

namespace tonvik {
namespace {

template <typename Names>
bool hasExactlyKeys(const std::map<std::string, std::string>& map, const Names& names) {
    // With distinct names, equal sizes and every name found leave no room for an extra key: three
    // names against a map of four keys fail on the size, a map with one key swapped fails on the
    // lookup.
    return map.size() == names.size() &&
           std::all_of(names.begin(), names.end(), [&](std::string_view name) {
               return map.find(std::string(name)) != map.end();
           });
}

} // namespace

bool hasExpectedFileList(const PackageManifest& manifest) {
    return manifest.schema == 1 && manifest.version == packageVersion &&
           hasExactlyKeys(manifest.files, installPaths) &&
           hasExactlyKeys(manifest.notices, noticeFiles);
}

const std::map<std::string, std::string, std::less<>>& payloadLocations() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::map<std::string, std::string, std::less<>> locations{
        {std::string(libraryPath), "Frameworks/reaper_tonvik.dylib"},
        {std::string(normGainPath), "Resources/payload/Tonvik_Norm_Gain_Static.jsfx"},
        {std::string(templatePath), "Resources/payload/Tone Finder with LP and HP.json"},
    };
    return locations;
}

VerifiedPackage packagePayload(const std::filesystem::path& contents,
                               std::string_view expectedManifestSHA256) {
    const std::filesystem::path manifestFile = contents / "Resources" / "manifest.json";
    const std::optional<Bytes> manifestBytes = fileData(manifestFile);
    if (!manifestBytes) {
        throw std::filesystem::filesystem_error(
            "The package manifest is missing", manifestFile,
            std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (sha256(*manifestBytes) != expectedManifestSHA256) {
        fail("The setup package was changed or damaged. Download a fresh copy.");
    }
    VerifiedPackage package{decodePackageManifest(*manifestBytes), {}, {}};
    if (!hasExpectedFileList(package.manifest)) {
        fail("The setup package has an unexpected file list.");
    }
    for (const auto& [installPath, location] : payloadLocations()) {
        std::optional<Bytes> bytes = fileData(contents / location);
        // at() relies on hasExpectedFileList having passed, as it throws for an absent key. The
        // dereference below relies on this comparison to stop a missing file.
        if (sha256(bytes) != package.manifest.files.at(installPath)) {
            fail("A package file failed verification: " + installPath);
        }
        package.payload.emplace(installPath, std::move(*bytes));
    }
    for (const auto& [name, hash] : package.manifest.notices) {
        std::optional<Bytes> bytes = fileData(contents / "Resources" / name);
        if (sha256(bytes) != hash) {
            fail("A package notice failed verification: " + name);
        }
        package.notices.emplace(name, std::move(*bytes));
    }
    return package;
}

} // namespace tonvik
