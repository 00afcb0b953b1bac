#import "standin/appkit/NSWorkspace+AccessibilityDisplay.h"

namespace {

BOOL reduceMotionSetting = NO;
BOOL increaseContrastSetting = NO;

} // namespace

@implementation NSWorkspace (AccessibilityDisplay)

- (BOOL)accessibilityDisplayShouldReduceMotion {
    return reduceMotionSetting;
}
- (BOOL)accessibilityDisplayShouldIncreaseContrast {
    return increaseContrastSetting;
}
+ (void)setStandinReduceMotion:(BOOL)reduceMotion {
    reduceMotionSetting = reduceMotion;
}
+ (void)setStandinIncreaseContrast:(BOOL)increaseContrast {
    increaseContrastSetting = increaseContrast;
}

@end
