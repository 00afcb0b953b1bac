#import "mac/TonvikTargetRowSemanticView.h"

@implementation TonvikTargetRowSemanticView

- (instancetype)initWithFrame:(NSRect)frame label:(NSString*)label {
    self = [super initWithFrame:frame];
    if (self != nil) {
        [self setAccessibilityElement:YES];
        [self setAccessibilityRole:NSAccessibilityGroupRole];
        [self setAccessibilityLabel:label];
    }
    return self;
}

- (void)dealloc {
    [self setAccessibilityElement:NO];
    [self setAccessibilityRole:nil];
    [self setAccessibilityLabel:nil];
    [super dealloc];
}

- (NSView*)hitTest:(NSPoint)point {
    (void)point;
    return nil;
}

@end
