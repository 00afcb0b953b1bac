#pragma once

#import <AppKit/AppKit.h>

// AppKit's ready-made text fields in the system font: a one-line label, a wrapping label (its
// text selectable) and an editable field, each sized to its text.
@interface NSTextField (Constructors)
+ (instancetype)labelWithString:(NSString*)string;
+ (instancetype)wrappingLabelWithString:(NSString*)string;
+ (instancetype)textFieldWithString:(NSString*)string;
@end
