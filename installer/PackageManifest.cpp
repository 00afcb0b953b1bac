/*
 * Turns the setup package's manifest into JSON bytes and back. The two directions check different
 * things: encoding refuses a wrong file list or a malformed hash, while decoding tests the JSON
 * shape alone, so a caller that decodes, as packagePayload does, has to run hasExpectedFileList on
 * the result itself.
 */
#include "installer/PackageManifest.h"

#include "installer/InstallError.h"
#include "installer/JsonFields.h"
#include "installer/PackageVerification.h"
#include "installer/Sha256.h"

namespace tonvik {
namespace {

void requireHashes(const std::map<std::string, std::string>& hashes) {
    for (const auto& [name, hash] : hashes) {
        if (!isSha256Text(hash)) {
            fail("The package manifest's hash of " + name +
                 " is not 64 lower-case hexadecimal digits.");
        }
    }
}

} // namespace

Bytes encodePackageManifest(const PackageManifest& manifest) {
    if (!hasExpectedFileList(manifest)) {
        fail("The package manifest must have schema 1, version " + std::string(packageVersion) +
             ", the three install paths and the four notices.");
    }
    // The file-list test above looks at names, not hashes: a manifest with the right keys but an
    // upper-case digit in one hash gets this far and is stopped here.
    requireHashes(manifest.files);
    requireHashes(manifest.notices);
    return json::encode({{"schema", manifest.schema},
                         {"version", manifest.version},
                         {"files", manifest.files},
                         {"notices", manifest.notices}});
}

PackageManifest decodePackageManifest(const Bytes& bytes) {
    const json::Value document = json::parse(bytes);
    return {json::requiredInteger(document, "schema"), json::requiredText(document, "version"),
            json::requiredTextMap(document, "files"), json::requiredTextMap(document, "notices")};
}

} // namespace tonvik
