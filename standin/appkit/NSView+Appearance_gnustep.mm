#import "standin/appkit/NSView+Appearance.h"

#import "standin/appkit/AppearanceByAddress.h"

@implementation NSView (Appearance)

- (NSAppearance*)appearance {
    return appearanceAt(self);
}

- (void)setAppearance:(NSAppearance*)appearance {
    setAppearanceAt(self, appearance);
}

@end
