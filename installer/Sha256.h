#pragma once

#include "installer/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits, the form in which
// every record and the package manifest store hashes and compare them as text.
std::string sha256(const Bytes& bytes);

// The digest of a file that may be absent; absent for an absent file, so that "no file"
// compares equal only to "no hash".
std::optional<std::string> sha256(const std::optional<Bytes>& bytes);

// Whether a text has that form: exactly 64 digits from "0123456789abcdef".
bool isSha256Text(std::string_view text);

} // namespace tonvik
