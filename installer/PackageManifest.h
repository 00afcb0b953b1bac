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

// Reads the shape only (every key required, others ignored); a document of the wrong
// shape fails with the JSON decoder's error.
PackageManifest decodePackageManifest(const Bytes& bytes);

} // namespace tonvik
