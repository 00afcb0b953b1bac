#pragma once

#include "installer/Bytes.h"

#include <array>
#include <cstdint>

namespace tonvik {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The raw digest from the platform's cryptography: CommonCrypto on Apple systems,
// OpenSSL's libcrypto elsewhere.
Sha256Digest sha256Digest(const Bytes& bytes);

} // namespace tonvik
