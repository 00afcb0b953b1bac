#import "standin/appkit/NSColor+SemanticColors.h"

@implementation NSColor (SemanticColors)

+ (NSColor*)separatorColor {
    return [NSColor colorWithCalibratedWhite:1 alpha:0.1];
}

@end
