#pragma once

#include <string_view>

namespace tonvik {

// True exactly for canonical padded standard Base64: a non-empty text whose length is a
// multiple of 4, made of A-Z, a-z, 0-9, "+" and "/", with at most two "=" at the very end,
// and with the unused low bits of the last data character zero. Processor states are checked
// with it before they are stored in a preset or handed to the host, so that one state has
// exactly one spelling.
bool validBase64Payload(std::string_view text);

} // namespace tonvik
