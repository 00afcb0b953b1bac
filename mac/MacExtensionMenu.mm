#import "mac/MacExtensionMenu.h"

#import "mac/TonvikAppKit.h"
#import "mac/TonvikStrings.h"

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
    const SEL action =
        NSSelectorFromString(tonvik::mac::ns(tonvik::mac::kMacExtensionMenuItemAction));
    const id delegate = [extensions delegate];
    const std::optional<tonvik::mac::MacExtensionMenuItemPlan> plan =
        tonvik::mac::macExtensionMenuItemPlan(
            tags, commandId, delegate != nil && [delegate respondsToSelector:action]);
    if (!plan) {
        return;
    }
    NSMenuItem* item =
        [[NSMenuItem alloc] initWithTitle:tonvik::mac::ns(plan->title)
                                   action:NSSelectorFromString(tonvik::mac::ns(plan->action))
                            keyEquivalent:tonvik::mac::ns(plan->keyEquivalent)];
    [item setTag:plan->tag];
    if (plan->targetIsMenuDelegate) {
        [item setTarget:delegate];
    }
    [extensions addItem:item];
    [item release];
}
