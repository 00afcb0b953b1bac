#pragma once

#import <AppKit/AppKit.h>

// GNUstep's appearanceNamed: hands its caller an appearance it owns; AppKit's hands one it does
// not. Here it answers an autoreleased one, as AppKit's does, so the callers written for AppKit
// leak nothing.
@interface NSAppearance (AutoreleasedNamed)
@end
