#pragma once

#include <cstdint>
#include <string>

namespace tonvik {

// Number texts for keys, stored texts and display. They never depend on the process
// locale: everything goes through std::to_chars.
void appendInteger(std::string& out, std::int64_t value);
std::string formatInteger(std::int64_t value);

} // namespace tonvik
