#pragma once

#import <AppKit/AppKit.h>

// GNUstep's system font comes in two weights: semibold and heavier take the bold one.
@interface NSFont (SystemWeight)
+ (NSFont*)systemFontOfSize:(CGFloat)size weight:(NSFontWeight)weight;
@end
