#import "mac/MacExtensionMenu.h"

#import "mac/TonvikAppKit.h"

#include "mac/logic/MacExtensionMenuItemPlan.h"

#include <optional>
#include <string>
#include <vector>

void appendMacExtensionMenuItem(void* menu, int commandId) {
    NSMenu* extensions = static_cast<NSMenu*>(menu);
    if (extensions == nil) {
        return;
    }
    std::vector<long> tags;
    for (NSMenuItem* item in [extensions itemArray]) {
        tags.push_back([item tag]);
    }
    const SEL action = NSSelectorFromString(
        [NSString stringWithUTF8String:std::string(tonvik::mac::kMacExtensionMenuItemAction).c_str()]);
    const id delegate = [extensions delegate];
    const std::optional<tonvik::mac::MacExtensionMenuItemPlan> plan =
        tonvik::mac::macExtensionMenuItemPlan(tags, commandId,
                                              delegate != nil && [delegate respondsToSelector:action]);
    if (!plan) {
        return;
    }
    NSMenuItem* item =
        [[NSMenuItem alloc] initWithTitle:[NSString stringWithUTF8String:plan->title.c_str()]
                                   action:NSSelectorFromString([NSString stringWithUTF8String:plan->action.c_str()])
                            keyEquivalent:[NSString stringWithUTF8String:plan->keyEquivalent.c_str()]];
    [item setTag:plan->tag];
    if (plan->targetIsMenuDelegate) {
        [item setTarget:delegate];
    }
    [extensions addItem:item];
    [item release];
}
