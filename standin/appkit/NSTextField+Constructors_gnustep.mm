#import "standin/appkit/NSTextField+Constructors.h"

namespace {

NSTextField* makeField(Class kind, NSString* string, BOOL editable) {
    NSTextField* field = [[[kind alloc] initWithFrame:NSMakeRect(0, 0, 100, 22)] autorelease];
    [field setStringValue:string != nil ? string : @""];
    [field setFont:[NSFont systemFontOfSize:[NSFont systemFontSize]]];
    [field setEditable:editable];
    [field setSelectable:editable];
    [field setBezeled:editable];
    [field setDrawsBackground:editable];
    return field;
}

} // namespace

@implementation NSTextField (Constructors)

+ (instancetype)labelWithString:(NSString*)string {
    NSTextField* label = makeField(self, string, NO);
    [[label cell] setWraps:NO];
    [label sizeToFit];
    return label;
}

+ (instancetype)wrappingLabelWithString:(NSString*)string {
    NSTextField* label = makeField(self, string, NO);
    [label setSelectable:YES];
    [[label cell] setWraps:YES];
    [label sizeToFit];
    return label;
}

+ (instancetype)textFieldWithString:(NSString*)string {
    NSTextField* field = makeField(self, string, YES);
    [field sizeToFit];
    return field;
}

@end
