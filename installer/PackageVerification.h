#pragma once

#include "installer/Bytes.h"
#include "installer/PackageManifest.h"

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tonvik {

inline constexpr std::string_view packageVersion = "0.99";

// Where each install path's payload lies, relative to the package's "Contents" folder.
const std::map<std::string, std::string, std::less<>>& payloadLocations();

// The notice documents in "Resources/", all verified; the setup window shows the first three.
inline constexpr std::array<std::string_view, 4> noticeFiles{"agreement.txt", "privacy.txt",
                                                             "third-party.txt", "README.txt"};

// What packagePayload requires of a manifest's content: schema 1, the package version,
// exactly the three install paths among its files and exactly the four notices.
bool hasExpectedFileList(const PackageManifest& manifest);

using PayloadMap = std::map<std::string, Bytes>; // install path -> verified bytes

struct VerifiedPackage {
    PackageManifest manifest;
    PayloadMap payload;
    std::map<std::string, Bytes> notices; // notice file name -> verified bytes
};

// Proves that the package under `contents` (the application bundle's "Contents" folder) is
// exactly the one it was built with: the manifest's digest must be
// `expectedManifestSHA256`, compiled into the setup program, and every payload and notice
// file must have the digest the manifest gives it. Returns the payload and notice bytes
// that were hashed, so nothing is installed or shown that was not verified in the same
// call. Reads every file afresh on each call and touches nothing outside `contents`.
VerifiedPackage packagePayload(const std::filesystem::path& contents,
                               std::string_view expectedManifestSHA256);

} // namespace tonvik
