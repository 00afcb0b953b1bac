#include "installer/Utf8Text.h"

#include <cstddef>

namespace tonvik {
namespace {

// The range the second byte of a sequence must lie in, given its lead byte; the later
// continuation bytes are always 0x80..0xBF. These ranges rule out overlong forms (E0, F0),
// surrogate halves (ED) and code points above U+10FFFF (F4).
struct SequenceShape {
    std::size_t length = 0; // 0: not a lead byte
    std::uint8_t secondLow = 0x80;
    std::uint8_t secondHigh = 0xBF;
};

SequenceShape shapeOf(std::uint8_t lead) {
    if (lead < 0x80) {
        return {1};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, lead == 0xE0 ? std::uint8_t{0xA0} : std::uint8_t{0x80},
                lead == 0xED ? std::uint8_t{0x9F} : std::uint8_t{0xBF}};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, lead == 0xF0 ? std::uint8_t{0x90} : std::uint8_t{0x80},
                lead == 0xF4 ? std::uint8_t{0x8F} : std::uint8_t{0xBF}};
    }
    return {};
}

} // namespace

bool isUtf8Text(const Bytes& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const SequenceShape shape = shapeOf(bytes[at]);
        if (shape.length == 0 || bytes.size() - at < shape.length) {
            return false;
        }
        if (shape.length > 1 &&
            (bytes[at + 1] < shape.secondLow || bytes[at + 1] > shape.secondHigh)) {
            return false;
        }
        for (std::size_t next = at + 2; next < at + shape.length; ++next) {
            if (bytes[next] < 0x80 || bytes[next] > 0xBF) {
                return false;
            }
        }
        at += shape.length;
    }
    return true;
}

} // namespace tonvik
