#pragma once

// Texts between the flow's UTF-8 strings and AppKit's.

#import "installer/setup/SetupAppKit.h"

#include <string>
#include <string_view>

namespace tonvik::setup {

// Bytes that are not UTF-8 (a folder name in an error, say) read as Latin-1, so that a text is
// never lost.
inline NSString* ns(std::string_view text) {
    NSString* decoded = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
    if (decoded == nil) {
        decoded = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSISOLatin1StringEncoding];
    }
    return [decoded autorelease];
}

inline std::string utf8(NSString* text) {
    return text == nil ? std::string() : std::string([text UTF8String]);
}

} // namespace tonvik::setup
