#pragma once

// The build's writer of the setup package's manifest and of the digest the setup program is
// compiled with.

#include <ostream>
#include <string>
#include <vector>

namespace tonvik {

// Runs `tonvik_package_manifest --manifest FILE --header FILE NAME=PATH...`, where each NAME
// is an install path or a notice file name and PATH the package's copy of that file. Hashes
// every file, writes the manifest, reads it back through the installer's reader and writes
// the header declaring `expectedManifestSHA256`, the digest of the manifest's bytes as
// written; the header is left untouched when it already says so. Returns 0, or 1 with the
// reason on `errors` (a missing file, a name outside the lists, a list not complete).
int runPackageManifestTool(const std::vector<std::string>& arguments, std::ostream& errors);

} // namespace tonvik
