#pragma once

#import <AppKit/AppKit.h>

// GNUstep's box keeps its fill and border colours past its own end; AppKit's lets them go with
// it. The box's dealloc here gives both up first, then runs GNUstep's own.
@interface NSBox (ReleasedColors)
@end
