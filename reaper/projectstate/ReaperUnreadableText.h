#pragma once

// A stored text its reader refuses (damaged, cut, or of a newer version) is never lost: before
// anything is written over it or it is cleared, it is kept in the same project under a key of
// its own, "<key>_unreadable_<n>" with n from 1, the first one free. A later unreadable text
// of the same key takes the next number, so no kept text is ever written over.

#include <optional>
#include <string>

namespace tonvik {

class NativeOperation;

// The key the text is kept under in the project: where the same bytes were kept already, or
// the first free one, written and read back. None when the text could not be kept, and then
// nothing may be written over it.
// The operation's project; none too when the guard fails on the way.
std::optional<std::string> keepUnreadableText(const NativeOperation& operation, const char* key,
                                              const std::string& text);

} // namespace tonvik
