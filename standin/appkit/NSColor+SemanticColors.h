#pragma once

#import <AppKit/AppKit.h>

// The system's separator colour of the dark look: white at a tenth.
@interface NSColor (SemanticColors)
+ (NSColor*)separatorColor;
@end
