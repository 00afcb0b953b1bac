#pragma once

// Texts between the flow's UTF-8 strings and AppKit's.

#import "installer/setup/SetupAppKit.h"

#include <string>
#include <string_view>

namespace tonvik::setup {

// Bytes that are not UTF-8 (a folder name in an error, say) read as Latin-1, so that a text is
// never lost.
inline NSString* ns(std::string_view text) {
    NSString* decoded = [[NSString alloc] initWithBytes:text.data()
                                                 length:text.size()
                                               encoding:NSUTF8StringEncoding];
    if (decoded == nil) {
        decoded = [[NSString alloc] initWithBytes:text.data()
                                           length:text.size()
                                         encoding:NSISOLatin1StringEncoding];
    }
    return [decoded autorelease];
}

// Every character, a NUL included: a C string would end the text there, and a folder name cut
// short names another folder.
inline std::string utf8(NSString* text) {
    NSData* bytes = [text dataUsingEncoding:NSUTF8StringEncoding];
    return bytes == nil ? std::string()
                        : std::string(static_cast<const char*>([bytes bytes]), [bytes length]);
}

} // namespace tonvik::setup
