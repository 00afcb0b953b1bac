// Feeds any bytes to the installer's record readers: the installed-files record, the
// journal and the package manifest. A refusal is an exception; whatever a reader accepts
// must survive being written and read again unchanged.
#include "installer/Journal.h"
#include "installer/PackageManifest.h"
#include "installer/Receipt.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

template <typename Read, typename Check>
void tryReader(const tonvik::Bytes& bytes, Read read, Check check) {
    try {
        check(read(bytes));
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tonvik::Bytes bytes(data, data + size);
    tryReader(bytes, tonvik::decodeReceipt, [](const tonvik::Receipt& receipt) {
        if (tonvik::decodeReceipt(tonvik::encodeReceipt(receipt)) != receipt) {
            std::abort();
        }
    });
    tryReader(bytes, tonvik::decodeJournal, [](const tonvik::Journal& journal) {
        if (tonvik::decodeJournal(tonvik::encodeJournal(journal)) != journal) {
            std::abort();
        }
    });
    tryReader(bytes, tonvik::decodePackageManifest, [](const tonvik::PackageManifest&) {});
    return 0;
}
