#pragma once

#include "installer/Bytes.h"

#include <cstdint>
#include <map>
#include <string>

namespace tonvik {

// "Resources/manifest.json" of the setup package: pins every payload and notice file by
// its sha256 text.
struct PackageManifest {
    std::int64_t schema = 1;
    std::string version;
    std::map<std::string, std::string> files;   // install path -> sha256 text
    std::map<std::string, std::string> notices; // notice file name -> sha256 text

    bool operator==(const PackageManifest&) const = default;
};

// Compact JSON, keys in sorted order, so that one manifest always gives the same bytes.
// Writes only what packagePayload accepts: a manifest without the expected file list
// (see hasExpectedFileList) or with a hash not in sha256 text form fails with an
// InstallError, so that a written manifest always reads back and verifies.
Bytes encodePackageManifest(const PackageManifest& manifest);

// Reads the shape only (every key required, others ignored); a document of the wrong
// shape fails with the JSON decoder's error.
PackageManifest decodePackageManifest(const Bytes& bytes);

} // namespace tonvik
