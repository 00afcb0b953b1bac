#import "installer/setup/SetupDelegate.h"

#import "installer/setup/SetupStrings.h"

#include <utility>

using tonvik::setup::ns;
using tonvik::setup::utf8;

namespace {

constexpr CGFloat kInset = 28;
#if defined(__APPLE__)
constexpr CGFloat kLabelMargin = 56; // a label is as wide as the stack less this
#endif
constexpr CGFloat kDestinationWidth = 440;

SEL selectorFor(tonvik::SetupAction action) {
    switch (action) {
    case tonvik::SetupAction::continueSetup:
        return @selector(continueSetup:);
    case tonvik::SetupAction::selectRemoval:
        return @selector(selectRemoval:);
    case tonvik::SetupAction::browse:
        return @selector(browse:);
    case tonvik::SetupAction::performInstallation:
        return @selector(performInstallation:);
    case tonvik::SetupAction::agreement:
        return @selector(agreement:);
    case tonvik::SetupAction::privacy:
        return @selector(privacy:);
    case tonvik::SetupAction::thirdParty:
        return @selector(thirdParty:);
    case tonvik::SetupAction::close:
        return @selector(close:);
    }
    return nullptr;
}

NSButton* newCheckBox(std::string_view title) {
    return [[NSButton checkboxWithTitle:ns(title) target:nil action:nullptr] retain];
}

// The views of the screen top to bottom, each row's from the left.
void addShown(NSView* view, NSMutableArray* shown) {
    if (![view isKindOfClass:[NSStackView class]]) {
        [shown addObject:view];
        return;
    }
    for (NSView* arranged in [static_cast<NSStackView*>(view) arrangedSubviews]) {
        addShown(arranged, shown);
    }
}

// A view Tab stops at: a button, a check box or a field the user types into. Labels are read.
bool takesKeyboard(NSView* view) {
    return [view isKindOfClass:[NSButton class]] || ([view isKindOfClass:[NSTextField class]] &&
                                                     [static_cast<NSTextField*>(view) isEditable]);
}

NSStackView* horizontalRow(NSArray* views) {
    NSStackView* row = [NSStackView stackViewWithViews:views];
    [row setOrientation:NSUserInterfaceLayoutOrientationHorizontal];
    [row setSpacing:8];
    return row;
}

} // namespace

@implementation SetupDelegate

- (id)initWithServices:(tonvik::SetupServices)services {
    if ((self = [super init])) {
        const std::filesystem::path home = services.home;
        _flow.emplace(std::move(services));
        _destination =
            [[NSTextField textFieldWithString:ns(tonvik::defaultDestination(home))] retain];
        [_destination setFrameSize:NSMakeSize(kDestinationWidth, [_destination frame].size.height)];
#if defined(__APPLE__)
        [[[_destination widthAnchor] constraintGreaterThanOrEqualToConstant:kDestinationWidth]
            setActive:YES];
#endif
        _consent = newCheckBox(tonvik::setup_text::consentBox);
        _removeNorm = newCheckBox(tonvik::setup_text::removeNormBox);
        _status = [[NSTextField wrappingLabelWithString:@""] retain];
    }
    return self;
}

- (void)dealloc {
    // The menu's "Remove Tonvik…" targets this object, which must not outlive it.
    if (_menu != nil && [NSApp mainMenu] == _menu) {
#if defined(GNUSTEP)
        [_menu close]; // GNUstep shows the main menu in a window of its own
#endif
        [NSApp setMainMenu:nil];
    }
    [_menu release];
    [self unlinkKeyViews];
    [_window release];
    [_stack release];
    [_destination release];
    [_consent release];
    [_removeNorm release];
    [_status release];
    [super dealloc];
}

- (SetupWindow*)window {
    return _window;
}
- (NSStackView*)stack {
    return _stack;
}
- (NSTextField*)destination {
    return _destination;
}
- (NSButton*)consent {
    return _consent;
}
- (NSButton*)removeNorm {
    return _removeNorm;
}
- (NSTextField*)status {
    return _status;
}
- (const tonvik::SetupFlow&)flow {
    return *_flow;
}

// Launch

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
    (void)notification;
    [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
    [self buildMainMenu];
    [self buildWindow];
    [self showScreen];
    [_window makeKeyAndOrderFront:nil];
    [NSApp activateIgnoringOtherApps:YES];
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)application {
    (void)application;
    return YES;
}

- (void)buildMainMenu {
    [_menu release];
    _menu = [[NSMenu alloc] initWithTitle:@""];
    NSMenu* application = [[[NSMenu alloc] initWithTitle:@"Tonvik Setup"] autorelease];
    NSMenuItem* remove = [[[NSMenuItem alloc] initWithTitle:ns(tonvik::setup_text::removeMenuItem)
                                                     action:@selector(selectRemoval:)
                                              keyEquivalent:@""] autorelease];
    [remove setTarget:self];
    [application addItem:remove];
    [application addItem:[NSMenuItem separatorItem]];
    [application addItem:[[[NSMenuItem alloc] initWithTitle:ns(tonvik::setup_text::quitMenuItem)
                                                     action:@selector(terminate:)
                                              keyEquivalent:@"q"] autorelease]];
    NSMenuItem* item = [[[NSMenuItem alloc] initWithTitle:@"Tonvik Setup"
                                                   action:nullptr
                                            keyEquivalent:@""] autorelease];
    [item setSubmenu:application];
    [_menu addItem:item];
    [NSApp setMainMenu:_menu];
}

- (void)buildWindow {
    _window = [[SetupWindow alloc]
        initWithContentRect:NSMakeRect(0, 0, 640, 440)
                  styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                            NSWindowStyleMaskMiniaturizable
                    backing:NSBackingStoreBuffered
                      defer:NO];
    [_window setTitle:ns(tonvik::setup_text::windowTitle)];
    [_window setReleasedWhenClosed:NO];
    [_window center];

    NSView* content = [_window contentView];
    _stack = [[NSStackView alloc] initWithFrame:[content bounds]];
    [_stack setOrientation:NSUserInterfaceLayoutOrientationVertical];
    [_stack setAlignment:NSLayoutAttributeLeading];
    [_stack setSpacing:16];
    [_stack setEdgeInsets:NSEdgeInsetsMake(kInset, kInset, kInset, kInset)];
    [content addSubview:_stack];
#if defined(__APPLE__)
    [_stack setTranslatesAutoresizingMaskIntoConstraints:NO];
    [NSLayoutConstraint activateConstraints:@[
        [[_stack leadingAnchor] constraintEqualToAnchor:[content leadingAnchor]],
        [[_stack trailingAnchor] constraintEqualToAnchor:[content trailingAnchor]],
        [[_stack topAnchor] constraintEqualToAnchor:[content topAnchor]],
        [[_stack bottomAnchor] constraintLessThanOrEqualToAnchor:[content bottomAnchor]],
    ]];
#else
    // Without layout anchors the stand-in stack lays its views out itself, from the top of the
    // content view and as wide as it.
    [_stack setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
#endif
}

// Screens

- (void)clear {
    [self unlinkKeyViews];
    [_window setCancelButton:nil];
    NSArray* views = [[[_stack arrangedSubviews] copy] autorelease];
    for (NSView* view in views) {
        [_stack removeArrangedSubview:view];
        [view removeFromSuperview];
    }
    // The field outlives the row it sat in.
    [_destination removeFromSuperview];
}

- (void)label:(NSString*)text heading:(BOOL)heading {
    NSTextField* label = [NSTextField wrappingLabelWithString:text];
    [label setFont:heading ? [NSFont boldSystemFontOfSize:22] : [NSFont systemFontOfSize:13]];
    [self appendLabel:label];
}

- (NSButton*)button:(NSString*)title action:(SEL)action {
    NSButton* button = [NSButton buttonWithTitle:title target:self action:action];
    [button setBezelStyle:NSBezelStyleRounded];
    return button;
}

- (void)append:(NSView*)view {
    [_stack addArrangedSubview:view];
}

// A wrapping label is held as wide as the stack less the margin (the stand-in stack does so
// itself).
- (void)appendLabel:(NSTextField*)label {
    [_stack addArrangedSubview:label];
#if defined(__APPLE__)
    [label setTranslatesAutoresizingMaskIntoConstraints:NO];
    [[[label widthAnchor] constraintEqualToAnchor:[_stack widthAnchor]
                                         constant:-kLabelMargin] setActive:YES];
#endif
}

- (void)appendItem:(const tonvik::ScreenItem&)item {
    using Kind = tonvik::ScreenItemKind;
    switch (item.kind) {
    case Kind::heading:
        [self label:ns(item.text) heading:YES];
        break;
    case Kind::text:
        [self label:ns(item.text) heading:NO];
        break;
    case Kind::noticeButtons: {
        NSMutableArray* buttons = [NSMutableArray array];
        for (const tonvik::ShownNotice& notice : tonvik::shownNotices) {
            [buttons addObject:[self button:ns(notice.title) action:selectorFor(notice.action)]];
        }
        [self append:horizontalRow(buttons)];
        break;
    }
    case Kind::consentBox:
        [self append:_consent];
        break;
    case Kind::destinationRow: {
        NSButton* browse = [self button:ns(tonvik::setup_text::browseButton)
                                 action:@selector(browse:)];
        [self append:horizontalRow([NSArray arrayWithObjects:_destination, browse, nil])];
        break;
    }
    case Kind::removeNormBox:
        [self append:_removeNorm];
        break;
    case Kind::button: {
        // A screen's one button is its default; "Close", which ends the setup, is its cancel too.
        NSButton* button = [self button:ns(item.text) action:selectorFor(item.action)];
        [button setKeyEquivalent:@"\r"];
        if (item.action == tonvik::SetupAction::close) {
            [_window setCancelButton:button];
        }
        [self append:button];
        break;
    }
    case Kind::status:
        [_status setStringValue:ns(_flow->status())];
        [self appendLabel:_status];
        break;
    }
}

- (void)showScreen {
    [self clear];
    for (const tonvik::ScreenItem& item : _flow->screenItems()) {
        [self appendItem:item];
    }
    [self linkKeyViews];
    [_stack setNeedsDisplay:YES];
}

// Tab goes round the screen's controls in reading order, from the last back to the first; a
// label, selectable with the mouse, leads on to the control after it. The first control holds
// the keyboard when the screen shows.
- (void)linkKeyViews {
    NSMutableArray* shown = [NSMutableArray array];
    addShown(_stack, shown);
    NSMutableArray* controls = [NSMutableArray array];
    NSMutableArray* before = [NSMutableArray arrayWithObjects:[_window contentView], _stack, nil];
    for (NSView* view in shown) {
        if (!takesKeyboard(view)) {
            [before addObject:view];
            continue;
        }
        for (NSView* label in before) {
            [label setNextKeyView:view];
        }
        [before removeAllObjects];
        [controls addObject:view];
    }
    NSView* first = [controls firstObject];
    for (NSView* label in before) {
        [label setNextKeyView:first];
    }
    for (NSUInteger index = 0; index < [controls count]; ++index) {
        [[controls objectAtIndex:index]
            setNextKeyView:[controls objectAtIndex:(index + 1) % [controls count]]];
    }
    _keyViews = [[NSMutableArray alloc] initWithObjects:[_window contentView], _stack, nil];
    [_keyViews addObjectsFromArray:shown];
    [_window setInitialFirstResponder:first];
    [_window makeFirstResponder:first];
}

// Clears the screen's links, so that none leads to a view of a screen no longer shown.
- (void)unlinkKeyViews {
    for (NSView* view in _keyViews) {
        [view setNextKeyView:nil];
    }
    [_keyViews release];
    _keyViews = nil;
}

// Actions

- (tonvik::SetupInputs)inputs {
    return tonvik::SetupInputs{
        .consentTicked = [_consent state] == NSControlStateValueOn,
        .destination = utf8([_destination stringValue]),
        .removeNormTicked = [_removeNorm state] == NSControlStateValueOn,
    };
}

// Shows what an action led to: the new screen or the status line, the log line, then a sheet.
- (void)show:(const tonvik::SetupOutcome&)outcome {
    if (outcome.screenChanged) {
        [self showScreen];
    } else {
        [_status setStringValue:ns(_flow->status())];
    }
    if (outcome.systemLogLine) {
        NSLog(@"%@", ns(*outcome.systemLogLine));
    }
    if (outcome.error) {
        [self showError:ns(*outcome.error)];
    }
    if (outcome.notice) {
        [self showNotice:ns(outcome.notice->title) text:ns(outcome.notice->text)];
    }
    if (outcome.terminate) {
        [NSApp terminate:self];
    }
}

- (void)continueSetup:(id)sender {
    (void)sender;
    [self show:_flow->continueSetup([self inputs])];
}

- (void)selectRemoval:(id)sender {
    (void)sender;
    [self show:_flow->selectRemoval()];
}

- (void)browse:(id)sender {
    (void)sender;
    [self chooseFolder];
}

- (void)performInstallation:(id)sender {
    (void)sender;
    [self show:_flow->performInstallation([self inputs])];
}

- (void)agreement:(id)sender {
    (void)sender;
    [self show:_flow->showNotice(tonvik::SetupAction::agreement)];
}

- (void)privacy:(id)sender {
    (void)sender;
    [self show:_flow->showNotice(tonvik::SetupAction::privacy)];
}

- (void)thirdParty:(id)sender {
    (void)sender;
    [self show:_flow->showNotice(tonvik::SetupAction::thirdParty)];
}

- (void)close:(id)sender {
    (void)sender;
    [self show:_flow->close()];
}

@end
