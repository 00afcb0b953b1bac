#pragma once

#include <string>
#include <string_view>

namespace tonvik {

// A fresh random (version 4) UUID in canonical text form: 36 characters, upper-case
// hexadecimal digits in groups of 8, 4, 4, 4 and 12 separated by hyphens.
std::string randomUuidText();

// True for any UUID in that layout, in either letter case.
bool isUuidText(std::string_view text);

} // namespace tonvik
