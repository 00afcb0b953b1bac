#import "standin/appkit/NSButton+Constructors.h"

namespace {

NSButton* makeButton(Class kind, NSString* title, NSButtonType type, id target, SEL action) {
    NSButton* button = [[[kind alloc] initWithFrame:NSMakeRect(0, 0, 80, 24)] autorelease];
    [button setButtonType:type];
    [button setTitle:title != nil ? title : @""];
    [button setTarget:target];
    [button setAction:action];
    return button;
}

} // namespace

@implementation NSButton (Constructors)

+ (instancetype)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action {
    NSButton* button = makeButton(self, title, NSMomentaryPushInButton, target, action);
    [button setBezelStyle:NSRoundedBezelStyle];
    [button sizeToFit];
    return button;
}

+ (instancetype)checkboxWithTitle:(NSString*)title target:(id)target action:(SEL)action {
    NSButton* button = makeButton(self, title, NSSwitchButton, target, action);
    [button sizeToFit];
    return button;
}

@end
