#include "installer/PackageManifest.h"

#include "installer/JsonFields.h"

namespace tonvik {

PackageManifest decodePackageManifest(const Bytes& bytes) {
    const json::Value document = json::parse(bytes);
    return {json::requiredInteger(document, "schema"), json::requiredText(document, "version"),
            json::requiredTextMap(document, "files"), json::requiredTextMap(document, "notices")};
}

} // namespace tonvik
