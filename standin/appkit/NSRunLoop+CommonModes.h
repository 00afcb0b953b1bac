#pragma once

#import <AppKit/AppKit.h>

// GNUstep's run loop takes NSRunLoopCommonModes for a mode of its own that nothing runs in:
// here a timer added for the common modes is added to each of them (the default, modal panel
// and event tracking modes), so that it fires as it does on the Mac.
@interface NSRunLoop (CommonModes)
@end
