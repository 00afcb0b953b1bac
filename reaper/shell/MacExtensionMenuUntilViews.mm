// The panel's Extensions menu item for as long as the views do not bring their own (the build
// leaves this file out once mac/MacExtensionMenu.mm exists): one "Open Tonvik Panel" item per
// command id, aimed at the menu's delegate when it answers "onSwellCommand:".

#import <AppKit/AppKit.h>

#include "mac/MacExtensionMenu.h"

void appendMacExtensionMenuItem(void* menu, int commandId) {
    NSMenu* extensions = static_cast<NSMenu*>(menu);
    if (extensions == nil || [extensions indexOfItemWithTag:commandId] >= 0) {
        return;
    }
    const SEL action = NSSelectorFromString(@"onSwellCommand:");
    NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:@"Open Tonvik Panel"
                                                  action:action
                                           keyEquivalent:@""];
    [item setTag:commandId];
    if ([[extensions delegate] respondsToSelector:action]) {
        [item setTarget:[extensions delegate]];
    }
    [extensions addItem:item];
    [item release];
}
