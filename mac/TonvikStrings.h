#pragma once

// Texts between the C++ side, which speaks UTF-8, and AppKit's strings.

#import "mac/TonvikAppKit.h"

#include <string>
#include <string_view>

namespace tonvik::mac {

// The UTF-8 text as a string; bytes that are not UTF-8 give the empty string, never nil.
inline NSString* ns(std::string_view text) {
    NSString* string = [[[NSString alloc] initWithBytes:text.data()
                                                 length:text.size()
                                               encoding:NSUTF8StringEncoding] autorelease];
    return string != nil ? string : @"";
}

// The string as UTF-8; nil is the empty text.
inline std::string utf8Text(NSString* text) {
    const char* bytes = [text UTF8String];
    return bytes != nullptr ? std::string(bytes) : std::string();
}

} // namespace tonvik::mac
