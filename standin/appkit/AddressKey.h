#pragma once

#import <Foundation/Foundation.h>

// A dictionary key for an object by its address alone: comparing keys never messages the
// object, which may be gone.
inline NSValue* addressKey(id object) {
    return [NSValue valueWithPointer:object];
}
