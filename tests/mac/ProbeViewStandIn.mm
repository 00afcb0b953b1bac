// A content view for the panel window until the product view is built: it only counts what
// the window asks of it.

#import "mac/TonvikProbeView.h"

#import "mac/TonvikNativeButton.h"

#pragma clang diagnostic ignored "-Wincomplete-implementation"
#pragma clang diagnostic ignored "-Wprotocol"

@implementation TonvikProbeView

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel {
    if ((self = [super initWithFrame:NSMakeRect(0, 0, 620, 586)])) {
        _panel = panel;
        _targetBrowserRows = [[NSMutableArray alloc] init];
        _addTargetsButton = [[TonvikNativeButton alloc] initWithFrame:NSMakeRect(20, 500, 120, 24)];
        [self addSubview:_addTargetsButton];
    }
    return self;
}

- (void)dealloc {
    [_targetBrowserPopover close];
    [_targetBrowserPopover release];
    [_targetBrowserHeading release];
    [_targetBrowserSearch release];
    [_targetBrowserScroll release];
    [_targetBrowserDocument release];
    [_targetBrowserFingerprint release];
    [_addTargetsButton release];
    [_targetBrowserRows release];
    [super dealloc];
}

- (BOOL)acceptsFirstResponder {
    return YES;
}

- (void)refreshFromPanel {
    ++_layoutWrites;
}

- (void)shutdown {
    [_targetBrowserPopover close];
}

- (NSUInteger)layoutWrites {
    return _layoutWrites;
}

@end
