#pragma once

#import <AppKit/AppKit.h>

// Scroll views keep their vertical scroller on the right, as on macOS, where GNUstep's own style
// puts it on the left. It is a registered default, so a user's own setting still wins.
@interface NSScrollView (MacScrollers)
@end
