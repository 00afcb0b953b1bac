/*
 * Computes the digest with CommonCrypto's incremental calls: init, one update per chunk, final.
 */
#include "installer/Sha256Digest.h"

#include <CommonCrypto/CommonDigest.h>

#include <algorithm>
#include <cstddef>

namespace tonvik {

Sha256Digest sha256Digest(const Bytes& bytes) {
    // CC_LONG is 32 bits wide, so larger inputs go in chunks.
    constexpr std::size_t chunk = 1u << 30;
    CC_SHA256_CTX context;
    CC_SHA256_Init(&context);
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
        // The last chunk is whatever remains; empty input skips the loop and still yields the
        // digest of zero bytes.
        const std::size_t length = std::min(chunk, bytes.size() - offset);
        CC_SHA256_Update(&context, bytes.data() + offset, static_cast<CC_LONG>(length));
    }
    Sha256Digest digest{};
    CC_SHA256_Final(digest.data(), &context);
    return digest;
}

} // namespace tonvik
