#import "mac/TonvikNativeButton.h"

#import "mac/DrawListPainter.h"
#import "mac/TonvikKeyViewLoop.h"

using namespace tonvik::mac;

namespace tonvik::mac {

ButtonKey buttonKeyOf(NSEvent* event) {
    const NSEventModifierFlags flags = [event modifierFlags];
    NSString* characters = [event charactersIgnoringModifiers];
    return {.keyCode = [event keyCode],
            .charactersIgnoringModifiers = utf8Text(characters),
            .modifiers = {.shift = (flags & NSEventModifierFlagShift) != 0,
                          .control = (flags & NSEventModifierFlagControl) != 0,
                          .option = (flags & NSEventModifierFlagOption) != 0,
                          .command = (flags & NSEventModifierFlagCommand) != 0,
                          .capsLock = (flags & NSEventModifierFlagCapsLock) != 0}};
}

} // namespace tonvik::mac

namespace {

// Space is the transport's where a responder above the button takes transportSpace: (the panel
// view). In a window of its own, a sheet or the target browser, nothing does, and Space presses
// the focused button as it does any button.
SpaceKey spaceKeyAbove(NSResponder* button) {
    for (NSResponder* above = [button nextResponder]; above != nil; above = [above nextResponder]) {
        if ([above respondsToSelector:@selector(transportSpace:)]) {
            return SpaceKey::transport;
        }
    }
    return SpaceKey::pressButton;
}

} // namespace

@implementation TonvikNativeButton

@synthesize mouseOnly = _mouseOnly;
@synthesize cornerRadius = _cornerRadius;
@synthesize confirmationPulse = _confirmationPulse;
@synthesize confirmationPressed = _confirmationPressed;
@synthesize visualActive = _visualActive;
@synthesize flatPreparationStyle = _flatPreparationStyle;
@synthesize disclosureState = _disclosureState;
@synthesize productTextColor = _productTextColor;

- (void)dealloc {
    [_productTextColor release];
    [super dealloc];
}

- (void)setButtonType:(NSButtonType)type {
    _rememberedButtonType = type;
    [super setButtonType:type];
}

- (void)setTitle:(NSString*)title {
    [super setTitle:title];
    [self setProductTextColor:nil];
}

- (void)setAttributedTitle:(NSAttributedString*)title {
    [super setAttributedTitle:title];
    if ([title length] == 0) {
        return;
    }
    NSDictionary* attributes = [title attributesAtIndex:0 effectiveRange:NULL];
    [self setProductTextColor:[attributes objectForKey:NSForegroundColorAttributeName]];
    NSFont* font = [attributes objectForKey:NSFontAttributeName];
    if (font != nil) {
        [self setFont:font];
    }
}

- (BOOL)acceptsFirstResponder {
    return _mouseOnly ? NO : [super acceptsFirstResponder];
}

- (BOOL)becomeFirstResponder {
    return !_mouseOnly && redisplayedForFocus(self, [super becomeFirstResponder]);
}

- (BOOL)resignFirstResponder {
    return redisplayedForFocus(self, [super resignFirstResponder]);
}

- (void)mouseDown:(NSEvent*)event {
    [super mouseDown:event];
}

- (void)keyDown:(NSEvent*)event {
    switch (nativeButtonKeyAction(buttonKeyOf(event), _mouseOnly, spaceKeyAbove(self))) {
    case ButtonKeyAction::transportSpace:
        [NSApp sendAction:@selector(transportSpace:) to:nil from:self];
        return;
    case ButtonKeyAction::performClick:
        [self performClick:self];
        return;
    case ButtonKeyAction::swallow:
        return;
    case ButtonKeyAction::base:
    case ButtonKeyAction::panelSpace:
        break;
    }
    [super keyDown:event];
}

- (NativeButtonState)lookState {
    NSFont* font = [self font] != nil ? [self font] : [NSFont systemFontOfSize:13];
    NativeButtonState state{
        .bounds = drawRect([self bounds]),
        .flipped = [self isFlipped] == YES,
        .cornerRadius = _cornerRadius,
        .confirmationPulse = _confirmationPulse,
        .pressed = [[self cell] isHighlighted] || _confirmationPressed,
        .enabled = [self isEnabled] == YES,
        .bordered = [self isBordered] == YES,
        .checkBox = _rememberedButtonType == NSButtonTypeSwitch,
        .checkOn = [self state] == NSControlStateValueOn,
        .disclosureState = static_cast<int>(_disclosureState),
        .visualActive = _visualActive == YES,
        .flatPreparationStyle = _flatPreparationStyle == YES,
        .firstResponder = [[self window] firstResponder] == self,
        .mouseOnly = _mouseOnly == YES,
        .title = utf8Text([self title]),
        .font = drawFont(font),
        .alignment = drawAlignment([self alignment]),
    };
    if (_productTextColor != nil) {
        state.productTextColor = drawColor(_productTextColor);
    }
    return state;
}

- (DrawList)drawList {
    return nativeButtonDrawList([self lookState]);
}

- (void)drawRect:(NSRect)dirtyRect {
    (void)dirtyRect;
    paintDrawList([self drawList]);
}

@end
