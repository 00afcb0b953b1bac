#import "standin/appkit/NSFont+SystemWeight.h"

@implementation NSFont (SystemWeight)

+ (NSFont*)systemFontOfSize:(CGFloat)size weight:(NSFontWeight)weight {
    if (weight >= NSFontWeightSemibold) {
        return [NSFont boldSystemFontOfSize:size];
    }
    return [NSFont systemFontOfSize:size];
}

@end
