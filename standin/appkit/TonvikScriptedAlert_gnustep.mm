#import "standin/appkit/TonvikScriptedAlert.h"

#import "standin/appkit/NSWindow+Appearance.h"
#import "standin/appkit/TonvikAnswerScript.h"

#include <algorithm>
#include <cmath>

// The alert's panel: a pressed key that is an enabled button's key equivalent presses it,
// whichever view has the keyboard.
@interface TonvikAlertPanel : NSPanel {
  @public
    NSArray* _keyButtons;
}
@end

@implementation TonvikAlertPanel

- (void)sendEvent:(NSEvent*)event {
    if ([event type] == NSKeyDown && ([event modifierFlags] & NSDeviceIndependentModifierFlagsMask &
                                      ~NSNumericPadKeyMask & ~NSFunctionKeyMask) == 0) {
        for (NSButton* button in _keyButtons) {
            if ([button isEnabled] && [[button keyEquivalent] length] > 0 &&
                [[button keyEquivalent] isEqualToString:[event charactersIgnoringModifiers]]) {
                [button performClick:self];
                return;
            }
        }
    }
    [super sendEvent:event];
}

@end

namespace {

constexpr double kWidth = 420;
constexpr double kMargin = 20;
constexpr double kGap = 8;
constexpr double kLineHeight = 16;
constexpr double kRowButtonWidth = 120;

NSTextField* alertLabel(NSFont* font) {
    NSTextField* label =
        [[NSTextField alloc] initWithFrame:NSMakeRect(kMargin, 0, kWidth - 2 * kMargin, 20)];
    [label setEditable:NO];
    [label setSelectable:NO];
    [label setBezeled:NO];
    [label setDrawsBackground:NO];
    [label setFont:font];
    [[label cell] setWraps:YES];
    return label;
}

// A text's height at the labels' width in a panel that wide: each paragraph takes as many lines
// as its width needs.
double wrappedHeight(NSTextField* label, double width) {
    if ([[label stringValue] length] == 0) {
        return 0;
    }
    NSDictionary* attributes = [NSDictionary dictionaryWithObject:[label font]
                                                           forKey:NSFontAttributeName];
    const double room = width - 2 * kMargin - 8;
    double lines = 0;
    for (NSString* paragraph in [[label stringValue] componentsSeparatedByString:@"\n"]) {
        lines += std::max(1.0, std::ceil([paragraph sizeWithAttributes:attributes].width / room));
    }
    return std::ceil(lines * ([[label font] defaultLineHeightForFont] + 1) + 4);
}

double buttonHeight(NSButton* button) {
    const NSUInteger lines = [[[button title] componentsSeparatedByString:@"\n"] count];
    return 24 + kLineHeight * static_cast<double>(lines - 1);
}

} // namespace

@implementation TonvikScriptedAlert

- (id)init {
    if ((self = [super init])) {
        _alertButtons = [[NSMutableArray alloc] init];
    }
    return self;
}

- (void)dealloc {
    [_alertPanel release];
    [_alertButtons release];
    [_alertMessage release];
    [_alertDetail release];
    [_alertAccessory release];
    [super dealloc];
}

- (NSArray*)scriptTexts {
    NSMutableArray* texts = [NSMutableArray array];
    [texts addObject:[self messageText] != nil ? [self messageText] : @""];
    [texts addObject:[self informativeText] != nil ? [self informativeText] : @""];
    for (NSButton* button in _alertButtons) {
        [texts addObject:[button title]];
    }
    return texts;
}

- (NSButton*)addButtonWithTitle:(NSString*)title {
    NSButton* button =
        [[[NSButton alloc] initWithFrame:NSMakeRect(0, 0, kRowButtonWidth, 24)] autorelease];
    [button setTitle:title != nil ? title : @""];
    [button setButtonType:NSMomentaryPushInButton];
    [button setBezelStyle:NSRoundedBezelStyle];
    [button setTag:NSAlertFirstButtonReturn + static_cast<NSInteger>([_alertButtons count])];
    [button setTarget:self];
    [button setAction:@selector(answerFromButton:)];
    // As AppKit's: the first button answers Return, a "Cancel" Esc; callers may set others.
    if ([_alertButtons count] == 0) {
        [button setKeyEquivalent:@"\r"];
    } else if ([title isEqualToString:@"Cancel"]) {
        [button setKeyEquivalent:@"\033"];
    }
    [_alertButtons addObject:button];
    return button;
}

- (NSArray*)buttons {
    return _alertButtons;
}

- (void)setAccessoryView:(NSView*)view {
    if (view == _alertAccessory) {
        return;
    }
    [_alertAccessory removeFromSuperview];
    [view retain];
    [_alertAccessory release];
    _alertAccessory = view;
}

- (NSView*)accessoryView {
    return _alertAccessory;
}

- (id)window {
    if (_alertPanel == nil) {
        _alertPanel = [[TonvikAlertPanel alloc] initWithContentRect:NSMakeRect(0, 0, kWidth, 120)
                                                          styleMask:NSTitledWindowMask
                                                            backing:NSBackingStoreBuffered
                                                              defer:NO];
        [_alertPanel setReleasedWhenClosed:NO];
        [_alertPanel setTitle:@"Alert"];
        _alertMessage = alertLabel([NSFont boldSystemFontOfSize:13]);
        _alertDetail = alertLabel([NSFont systemFontOfSize:11]);
        [[_alertPanel contentView] addSubview:_alertMessage];
        [[_alertPanel contentView] addSubview:_alertDetail];
    }
    return _alertPanel;
}

// Lays the texts, the accessory view and every button out, top down, and sizes the panel to
// them: as wide as the accessory view needs, at least the alert's width.
- (void)layout {
    TonvikAlertPanel* panel = static_cast<TonvikAlertPanel*>([self window]);
    const BOOL dark = [[[panel appearance] name] isEqualToString:NSAppearanceNameDarkAqua];
    NSColor* text = dark ? [NSColor colorWithCalibratedRed:0.82745
                                                     green:0.87451
                                                      blue:0.90588
                                                     alpha:1]
                         : [NSColor controlTextColor];
    [panel setBackgroundColor:dark ? [NSColor colorWithCalibratedRed:0.15294
                                                               green:0.17255
                                                                blue:0.19608
                                                               alpha:1]
                                   : [NSColor windowBackgroundColor]];
    [_alertMessage setStringValue:[self messageText] != nil ? [self messageText] : @""];
    [_alertDetail setStringValue:[self informativeText] != nil ? [self informativeText] : @""];
    [_alertMessage setTextColor:text];
    [_alertDetail setTextColor:text];
    const BOOL inRow = [_alertButtons count] <= 2;
    double buttons = 0;
    for (NSButton* button in _alertButtons) {
        buttons += inRow ? 0 : buttonHeight(button) + kGap;
    }
    buttons = inRow ? 24 : std::max(0.0, buttons - kGap);
    const NSSize accessory = _alertAccessory != nil ? [_alertAccessory frame].size : NSZeroSize;
    const double width = std::max(kWidth, accessory.width + 2 * kMargin);
    const double message = wrappedHeight(_alertMessage, width);
    const double detail = wrappedHeight(_alertDetail, width);
    const double height = kMargin + message + (detail > 0 ? kGap + detail : 0) +
                          (_alertAccessory != nil ? 2 * kGap + accessory.height : 0) + 2 * kGap +
                          buttons + kMargin;
    [panel setContentSize:NSMakeSize(width, height)];
    double top = height - kMargin;
    [_alertMessage setFrame:NSMakeRect(kMargin, top - message, width - 2 * kMargin, message)];
    top -= message + kGap;
    [_alertDetail setFrame:NSMakeRect(kMargin, top - detail, width - 2 * kMargin, detail)];
    top -= detail + 2 * kGap;
    if (_alertAccessory != nil) {
        [_alertAccessory setFrameOrigin:NSMakePoint(kMargin, top - accessory.height)];
        if ([_alertAccessory superview] != [panel contentView]) {
            [[panel contentView] addSubview:_alertAccessory];
        }
        top -= accessory.height + 2 * kGap;
    }
    double right = width - kMargin;
    for (NSButton* button in _alertButtons) {
        if (inRow) {
            [button setFrame:NSMakeRect(right - kRowButtonWidth, kMargin, kRowButtonWidth, 24)];
            right -= kRowButtonWidth + kGap;
        } else {
            const double tall = buttonHeight(button);
            [button setFrame:NSMakeRect(kMargin, top - tall, width - 2 * kMargin, tall)];
            top -= tall + kGap;
        }
        if ([button superview] != [panel contentView]) {
            [[panel contentView] addSubview:button];
        }
    }
    panel->_keyButtons = _alertButtons;
}

- (void)answerFromButton:(id)sender {
    if ([NSApp modalWindow] != _alertPanel) {
        return;
    }
    [NSApp stopModalWithCode:[sender tag]];
    // The loop looks at the stop only once it has an event: a press from a timer sends none.
    [NSApp postEvent:[NSEvent otherEventWithType:NSApplicationDefined
                                        location:NSZeroPoint
                                   modifierFlags:0
                                       timestamp:0
                                    windowNumber:[_alertPanel windowNumber]
                                         context:nil
                                         subtype:0
                                           data1:0
                                           data2:0]
             atStart:NO];
}

- (NSModalResponse)runModal {
    NSModalResponse answer = 0;
    [TonvikAnswerScript recordAccessoryView:_alertAccessory];
    if ([TonvikAnswerScript takeAnswerFor:[self scriptTexts] answer:&answer]) {
        return answer;
    }
    if ([_alertButtons count] == 0) {
        [self addButtonWithTitle:@"OK"];
    }
    [self layout];
    [_alertPanel center];
    answer = [NSApp runModalForWindow:_alertPanel];
    [_alertPanel orderOut:nil];
    return answer;
}

@end
