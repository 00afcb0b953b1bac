// The two operations a user runs on a resource folder. Both change only what this installer
// can prove it put there: every recorded file must still hold its recorded content, and
// every check runs before apply, so a refusal changes nothing and leaves no backup folder.
#include "installer/MacInstallTransaction.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Receipt.h"
#include "installer/Sha256.h"

#include <algorithm>
#include <string_view>

namespace tonvik {
namespace {

bool containsText(const Bytes& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

bool coversExactlyTheInstallPaths(const PayloadMap& payload) {
    return payload.size() == installPaths.size() &&
           std::all_of(installPaths.begin(), installPaths.end(), [&](std::string_view path) {
               return payload.find(std::string(path)) != payload.end();
           });
}

} // namespace

bool MacInstallTransaction::holdsRecordedFile(const std::string& path,
                                              const std::string& hash) const {
    return sha256(files_.read(path)) == hash;
}

std::filesystem::path MacInstallTransaction::install(const PayloadMap& payload,
                                                     const std::string& version) {
    if (!coversExactlyTheInstallPaths(payload)) {
        fail("Package file list is invalid.");
    }
    if (const std::optional<Bytes> record = files_.read(receiptPath)) {
        for (const auto& [path, hash] : decodeReceipt(*record).hashes) {
            if (!holdsRecordedFile(path, hash)) {
                fail("An installed file was changed: " + path +
                     ". Preserve your changes before updating.");
            }
        }
    }
    // Without a record, files already at the install paths (a manual copy) are backed up
    // and replaced like any other.
    std::vector<ChangeRequest> changes;
    Receipt next{1, version, {}};
    for (const std::string_view path : installPaths) {
        const Bytes& bytes = payload.at(std::string(path));
        changes.push_back({std::string(path), bytes});
        next.hashes.emplace(path, sha256(bytes));
    }
    if (const std::optional<Bytes> legacy = files_.read(legacyPath)) {
        if (!containsText(*legacy, "Tonvik")) {
            fail("The existing probe extension is not recognized. No files changed.");
        }
        changes.push_back({std::string(legacyPath), std::nullopt});
    }
    changes.push_back({std::string(receiptPath), encodeReceipt(next)});
    return apply(changes);
}

std::filesystem::path MacInstallTransaction::remove(bool removeNorm) {
    const std::optional<Bytes> record = files_.read(receiptPath);
    if (!record) {
        fail("No installation record was found. This setup removes only files it installed.");
    }
    const Receipt receipt = decodeReceipt(*record);
    Receipt remaining = receipt;
    std::vector<ChangeRequest> changes;
    for (const std::string_view path : installPaths) {
        const auto recorded = receipt.hashes.find(std::string(path));
        if ((path == normGainPath && !removeNorm) || recorded == receipt.hashes.end()) {
            continue;
        }
        // A recorded file the user already deleted blocks the removal too.
        if (!holdsRecordedFile(recorded->first, recorded->second)) {
            fail("A file was changed and will not be removed: " + recorded->first +
                 ". Preserve it before trying again.");
        }
        changes.push_back({recorded->first, std::nullopt});
        remaining.hashes.erase(recorded->first);
    }
    changes.push_back(
        {std::string(receiptPath),
         remaining.hashes.empty() ? std::nullopt : std::optional<Bytes>(encodeReceipt(remaining))});
    return apply(changes);
}

} // namespace tonvik
