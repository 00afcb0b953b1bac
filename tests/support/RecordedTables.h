#pragma once

#include <cstdlib>
#include <string_view>

namespace tonvik {

// Tests that pin recorded results print their tables again from the plain reference, instead
// of checking them, when TONVIK_RECORD_TABLES is set (to anything but "0"). Run them so on a
// release build, since the plain references are slow, and paste the printed rows over the old.
inline bool recordingTables() {
    const char* value = std::getenv("TONVIK_RECORD_TABLES");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

} // namespace tonvik
