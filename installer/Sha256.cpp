/*
 * Turns the raw digest into lower-case hexadecimal text and checks whether a text has that form.
 */
#include "installer/Sha256.h"

#include "installer/Sha256Digest.h"

#include <algorithm>

namespace tonvik {

std::string sha256(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint8_t byte : sha256Digest(bytes)) {
        // High half first, so 0x3f gives "3f"; the digest's 32 bytes fill the 64 characters
        // reserved.
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

std::optional<std::string> sha256(const std::optional<Bytes>& bytes) {
    if (!bytes) {
        return std::nullopt;
    }
    return sha256(*bytes);
}

bool isSha256Text(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace tonvik
