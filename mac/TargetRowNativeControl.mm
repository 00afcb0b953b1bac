#import "mac/TargetRowNativeControl.h"

#import "mac/TonvikGhostButton.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikStrings.h"

using namespace tonvik::mac;

NSControl* newTargetRowControl(const TargetRowControlPlan& plan) {
    const NSRect frame = NSMakeRect(plan.rect.x, plan.rect.y, plan.rect.width, plan.rect.height);
    switch (plan.kind) {
    case TargetRowControlKind::disclosure: {
        TonvikNativeButton* button = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
        [button setTitle:@""];
        [button setBezelStyle:NSBezelStyleInline];
        [button setBordered:NO];
        [button setDisclosureState:plan.state];
        [button setAction:@selector(disclosureChanged:)];
        return button;
    }
    case TargetRowControlKind::suggestionButton:
    case TargetRowControlKind::ghostPill: {
        TonvikGhostButton* button = [[[TonvikGhostButton alloc] initWithFrame:frame] autorelease];
        [button setTitle:@""];
        [button setBordered:NO];
        [button setGhostId:ns(plan.ghostId)];
        [button setRowId:ns(plan.rowId)];
        [button setTag:plan.tag];
        [button setVisualActive:plan.visualActive];
        [button setAction:@selector(ghostButtonPressed:)];
        return button;
    }
    case TargetRowControlKind::vary: {
        TonvikNativeButton* button = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
        [button setButtonType:NSButtonTypeSwitch];
        [button setTitle:ns(plan.title)];
        [button setState:plan.state != 0 ? NSControlStateValueOn : NSControlStateValueOff];
        [button setAction:@selector(participationChanged:)];
        return button;
    }
    case TargetRowControlKind::setup: {
        NSPopUpButton* popUp = [[[NSPopUpButton alloc] initWithFrame:frame
                                                           pullsDown:NO] autorelease];
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            NSMenuItem* item = (NSMenuItem*)[[popUp menu] addItemWithTitle:ns(plan.items[i])
                                                                    action:NULL
                                                             keyEquivalent:@""];
            [item setTag:static_cast<NSInteger>(i)];
        }
        [popUp selectItemAtIndex:plan.selectedItem];
        [popUp setAction:@selector(targetSetupChanged:)];
        return popUp;
    }
    case TargetRowControlKind::hide: {
        TonvikNativeButton* button = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
        [button setTitle:ns(plan.title)];
        [button setBezelStyle:NSBezelStyleRounded];
        [button setAction:@selector(hideChanged:)];
        return button;
    }
    }
    return nil;
}
