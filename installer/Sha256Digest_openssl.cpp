/*
 * Computes the digest in a single OpenSSL call, and throws when the call fails or reports an
 * unexpected length.
 */
#include "installer/Sha256Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tonvik {

Sha256Digest sha256Digest(const Bytes& bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length != digest.size()) {
        throw std::runtime_error("The SHA-256 digest could not be computed.");
    }
    return digest;
}

} // namespace tonvik
