#pragma once

#import "standin/appkit/AddressKey.h"

#import <AppKit/AppKit.h>

// The appearances that windows and views were given, by address. GNUstep draws one look
// whatever the name, so they are only kept, for the views and the tests to read back. An
// object keeps its entry until it is given nil; one made later at the address of an object
// gone would read its appearance, which draws nothing different here.
inline NSMutableDictionary* appearancesByAddress() {
    static NSMutableDictionary* byAddress = [[NSMutableDictionary alloc] init];
    return byAddress;
}

inline NSAppearance* appearanceAt(id object) {
    return [appearancesByAddress() objectForKey:addressKey(object)];
}

inline void setAppearanceAt(id object, NSAppearance* appearance) {
    if (appearance == nil) {
        [appearancesByAddress() removeObjectForKey:addressKey(object)];
    } else {
        [appearancesByAddress() setObject:appearance forKey:addressKey(object)];
    }
}
