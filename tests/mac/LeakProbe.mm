// Leaks one object of ours on purpose where our code runs inside AppKit: in a button's action
// (pressed through the button) or in a view's drawing (drawn through the window), or plants
// nothing and runs the same. Under the GNUstep suppressions LeakSanitizer must name the planted
// leak, and must report nothing when none is planted: the suppressions hide GNUstep's own
// allocations, never ours.
//   tonvik_mac_leak_probe action|drawing|none   (on a display: with-display.sh)

#import "mac/TonvikNoticeSheet.h"

#include <cstring>

namespace {

bool plantInAction = false;
bool plantInDrawing = false;

void plantLeak() {
    TonvikNoticeSheet* leaked = [[TonvikNoticeSheet alloc] init];
    (void)leaked;
}

} // namespace

@interface TonvikLeakProbeTarget : NSObject
- (void)pressed:(id)sender;
@end

@implementation TonvikLeakProbeTarget
- (void)pressed:(id)sender {
    (void)sender;
    if (plantInAction) {
        plantLeak();
    }
}
@end

@interface TonvikLeakProbeView : NSView
@end

@implementation TonvikLeakProbeView
- (void)drawRect:(NSRect)dirty {
    (void)dirty;
    if (plantInDrawing) {
        plantLeak();
    }
}
@end

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    plantInAction = std::strcmp(argv[1], "action") == 0;
    plantInDrawing = std::strcmp(argv[1], "drawing") == 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(100, 100, 200, 100)
                                                   styleMask:NSWindowStyleMaskTitled
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    [window setReleasedWhenClosed:NO];
    TonvikLeakProbeView* content =
        [[TonvikLeakProbeView alloc] initWithFrame:NSMakeRect(0, 0, 200, 100)];
    [window setContentView:content];
    [content release];
    TonvikLeakProbeTarget* target = [[TonvikLeakProbeTarget alloc] init];
    NSButton* button = [[NSButton alloc] initWithFrame:NSMakeRect(20, 20, 120, 30)];
    [button setTitle:@"Press"];
    [button setTarget:target];
    [button setAction:@selector(pressed:)];
    [content addSubview:button];
    [button release];
    [window makeKeyAndOrderFront:nil];
    [window display];
    [button performClick:nil];
    [window close];
    [window release];
    [target release];
    [pool release];
    return 0;
}
