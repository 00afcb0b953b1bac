#import "mac/TonvikProductModeButton.h"

#import "mac/DrawListPainter.h"

#include "mac/logic/ProductControlsLook.h"
#include "panel/ReaperProbePanel.h"

using namespace tonvik::mac;

@implementation TonvikProductModeButton

- (instancetype)initWithFrame:(NSRect)frame panel:(tonvik::ReaperProbePanel*)panel {
    self = [super initWithFrame:frame];
    if (self != nil) {
        _panel = panel;
        [self setBordered:NO];
        [self setButtonType:NSButtonTypeMomentaryPushIn];
    }
    return self;
}

- (void)dealloc {
    if (_trackingArea != nil) {
        [self removeTrackingArea:_trackingArea];
    }
    [_trackingArea release];
    [super dealloc];
}

- (BOOL)isHovered {
    return _hovered;
}

- (void)viewDidMoveToWindow {
    [super viewDidMoveToWindow];
    [self updateTrackingAreas];
}

- (void)updateTrackingAreas {
    [super updateTrackingAreas];
    if (_trackingArea != nil) {
        [self removeTrackingArea:_trackingArea];
        [_trackingArea release];
    }
    _trackingArea = [[NSTrackingArea alloc]
        initWithRect:[self bounds]
             options:NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways
               owner:self
            userInfo:nil];
    [self addTrackingArea:_trackingArea];
}

- (void)mouseEntered:(NSEvent*)event {
    (void)event;
    _hovered = YES;
    [[self superview] setNeedsDisplay:YES];
}

- (void)mouseExited:(NSEvent*)event {
    (void)event;
    _hovered = NO;
    [[self superview] setNeedsDisplay:YES];
}

- (BOOL)becomeFirstResponder {
    if (![super becomeFirstResponder]) {
        return NO;
    }
    [self setNeedsDisplay:YES];
    [[self superview] setNeedsDisplay:YES];
    return YES;
}

- (BOOL)resignFirstResponder {
    if (![super resignFirstResponder]) {
        return NO;
    }
    [self setNeedsDisplay:YES];
    [[self superview] setNeedsDisplay:YES];
    return YES;
}

- (void)keyDown:(NSEvent*)event {
    if (productModeButtonKeyAction(buttonKeyOf(event), [self mouseOnly]) ==
        ButtonKeyAction::panelSpace) {
        _panel->handleSpaceKeyForNativePanel();
        return;
    }
    [super keyDown:event];
}

- (DrawList)drawList {
    return productLogoDrawList({.bounds = drawRect([self bounds]),
                                .enabled = [self isEnabled] == YES,
                                .highlighted = [[self cell] isHighlighted] == YES,
                                .hovered = _hovered == YES});
}

@end
