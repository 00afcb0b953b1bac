#pragma once

#include "installer/Bytes.h"

namespace tonvik {

// True when the bytes are well-formed UTF-8: shortest forms only, no surrogate halves and
// nothing above U+10FFFF, the bytes a text view can show as they are.
bool isUtf8Text(const Bytes& bytes);

} // namespace tonvik
