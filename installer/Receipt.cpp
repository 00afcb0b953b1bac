/*
 * Stores the record of installed files as JSON and loads it again. Encoding writes what it is
 * given without a check; decoding is the gate, testing first the JSON shape and then the content.
 */
#include "installer/Receipt.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/JsonFields.h"
#include "installer/Sha256.h"

#include <algorithm>

namespace tonvik {
namespace {

bool isInstallPath(const std::string& path) {
    return std::find(installPaths.begin(), installPaths.end(), path) != installPaths.end();
}

} // namespace

Bytes encodeReceipt(const Receipt& receipt) {
    return json::encode(
        {{"schema", receipt.schema}, {"version", receipt.version}, {"hashes", receipt.hashes}});
}

Receipt decodeReceipt(const Bytes& bytes) {
    const json::Value document = json::parse(bytes);
    Receipt receipt{json::requiredInteger(document, "schema"),
                    json::requiredText(document, "version"),
                    json::requiredTextMap(document, "hashes")};
    // Emptiness needs its own test because all_of is true for an empty map. A record naming one
    // install path is valid, since a removal can shrink it, and the version is left unchecked
    // here.
    const bool valid =
        receipt.schema == 1 && !receipt.hashes.empty() &&
        std::all_of(receipt.hashes.begin(), receipt.hashes.end(), [](const auto& entry) {
            return isInstallPath(entry.first) && isSha256Text(entry.second);
        });
    if (!valid) {
        fail("The Tonvik installation record is invalid. No files were changed.");
    }
    return receipt;
}

} // namespace tonvik
