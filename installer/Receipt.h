#pragma once

#include "installer/Bytes.h"

#include <cstdint>
#include <map>
#include <string>

namespace tonvik {

// The installed-files record: which files this installer put in place and their content
// as installed, so that an update or removal touches only files still exactly so.
struct Receipt {
    std::int64_t schema = 1;
    std::string version;                       // the package version that wrote it
    std::map<std::string, std::string> hashes; // install path -> sha256 text

    bool operator==(const Receipt&) const = default;
};

// Compact JSON.
Bytes encodeReceipt(const Receipt& receipt);

// Decodes and checks a stored record. A document of the wrong shape fails with the JSON
// decoder's error; a well-formed record that this installer would never write (another
// schema, no hashes, a path outside the install paths, a hash not in lower-case hex)
// fails with "The Tonvik installation record is invalid. No files were changed.".
Receipt decodeReceipt(const Bytes& bytes);

} // namespace tonvik
