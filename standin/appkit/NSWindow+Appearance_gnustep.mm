#import "standin/appkit/NSWindow+Appearance.h"

#import "standin/appkit/AppearanceByAddress.h"

@implementation NSWindow (Appearance)

- (NSAppearance*)appearance {
    return appearanceAt(self);
}

- (void)setAppearance:(NSAppearance*)appearance {
    setAppearanceAt(self, appearance);
}

@end
