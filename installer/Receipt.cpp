#include "installer/Receipt.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/JsonFields.h"

#include <algorithm>

namespace tonvik {
namespace {

bool isInstallPath(const std::string& path) {
    return std::find(installPaths.begin(), installPaths.end(), path) != installPaths.end();
}

bool isHashText(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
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
    const bool valid =
        receipt.schema == 1 && !receipt.hashes.empty() &&
        std::all_of(receipt.hashes.begin(), receipt.hashes.end(), [](const auto& entry) {
            return isInstallPath(entry.first) && isHashText(entry.second);
        });
    if (!valid) {
        fail("The Tonvik installation record is invalid. No files were changed.");
    }
    return receipt;
}

} // namespace tonvik
