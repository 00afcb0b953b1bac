#pragma once

#import <AppKit/AppKit.h>

// AppKit's ready-made buttons, sized to their titles: a push button with the rounded bezel and a
// check box, each sending the action to the target.
@interface NSButton (Constructors)
+ (instancetype)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action;
+ (instancetype)checkboxWithTitle:(NSString*)title target:(id)target action:(SEL)action;
@end
