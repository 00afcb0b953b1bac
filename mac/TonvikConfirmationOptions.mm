#import "mac/TonvikConfirmationOptions.h"
#import "mac/CommonModesTimer.h"

#import "mac/TonvikDecisionFlash.h"
#import "mac/TonvikKeyViewLoop.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProductBackground.h"
#import "mac/TonvikSheetWindow.h"
#import "mac/TonvikStrings.h"

#include "mac/logic/ConfirmationOptionsModel.h"
#include "panel/ReaperProbePanel.h"

#include <string_view>

using tonvik::mac::ns;

namespace {

NSColor* sheetTextColour() {
    return [NSColor colorWithSRGBRed:211 / 255.0 green:223 / 255.0 blue:231 / 255.0 alpha:1];
}

NSTextField* addLabel(NSView* content, NSRect frame) {
    NSTextField* label = [[[NSTextField alloc] initWithFrame:frame] autorelease];
    [label setBezeled:NO];
    [label setDrawsBackground:NO];
    [label setEditable:NO];
    [label setSelectable:NO];
    [label setTextColor:sheetTextColour()];
    [content addSubview:label];
    return label;
}

TonvikNativeButton* addButton(NSView* content, NSRect frame, NSString* title, id target,
                              SEL action) {
    TonvikNativeButton* button = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
    [button setTitle:title];
    [button setTarget:target];
    [button setAction:action];
    [content addSubview:button];
    return button;
}

} // namespace

@implementation TonvikConfirmationOptions

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel owner:(NSWindow*)owner {
    self = [super init];
    if (self != nil) {
        _panel = panel;
        _owner = owner;
        _flash = [[TonvikDecisionFlash alloc] init];
    }
    return self;
}

- (void)dealloc {
    [NSObject cancelPreviousPerformRequestsWithTarget:self];
    [[NSNotificationCenter defaultCenter] removeObserver:self];
    [_previewTimer invalidate];
    [_flash stop];
    [_flash release];
    [_sheet release];
    [super dealloc];
}

- (NSPanel*)sheet {
    return _sheet;
}

- (TonvikDecisionFlash*)flash {
    return _flash;
}

- (void)buildSheet {
    // 520 x 300 where the panel holds it; in a narrower panel every control narrows with it.
    const NSSize size = tonvik::mac::sheetContentSizeInside(_owner, NSMakeSize(520, 300));
    const CGFloat width = size.width - 36;
    _sheet = [[NSPanel alloc] initWithContentRect:NSMakeRect(0, 0, size.width, size.height)
                                        styleMask:NSWindowStyleMaskTitled
                                          backing:NSBackingStoreBuffered
                                            defer:NO];
    [_sheet setReleasedWhenClosed:NO];
    [_sheet setTitle:@"Switch / Vote confirmation"];
    [_sheet setAppearance:[_owner appearance]];
    NSView* content = [[[TonvikProductBackground alloc]
        initWithFrame:NSMakeRect(0, 0, size.width, size.height)] autorelease];
    [_sheet setContentView:content];

    NSTextField* style = addLabel(content, NSMakeRect(18, size.height - 36, width, 18));
    [style setStringValue:@"Style"];
    [style setFont:[NSFont systemFontOfSize:13]];
    _selector = [[[NSPopUpButton alloc] initWithFrame:NSMakeRect(18, size.height - 74, width, 28)
                                            pullsDown:NO] autorelease];
    for (std::string_view title : tonvik::mac::kConfirmationStyleTitles) {
        [_selector addItemWithTitle:ns(title)];
    }
    [_selector selectItemAtIndex:static_cast<NSInteger>(_panel->decisionConfirmationStyle())];
    [_selector setTarget:self];
    [_selector setAction:@selector(selectionChanged:)];
    [_selector setAccessibilityLabel:@"Confirmation style"];
    [content addSubview:_selector];

    _preview = addButton(content, NSMakeRect(18, size.height - 140, width, 44), @"Preview", self,
                         @selector(preview:));
    [_preview setCornerRadius:10];
    [_preview setBezelStyle:NSBezelStyleRegularSquare];
    [_preview setButtonType:NSButtonTypeMomentaryPushIn];
    [_preview setFont:[NSFont systemFontOfSize:21]];

    _detail = addLabel(content, NSMakeRect(18, size.height - 200, width, 36));
    [[_detail cell] setWraps:YES];
    [_detail setStringValue:@""];

    TonvikNativeButton* cancel = addButton(content, NSMakeRect(size.width / 2 + 10, 18, 112, 40),
                                           @"Cancel", self, @selector(close:));
    [cancel setTag:0];
    [cancel setKeyEquivalent:@"\x1b"];
    TonvikNativeButton* apply = addButton(content, NSMakeRect(size.width / 2 - 122, 18, 112, 40),
                                          @"Apply", self, @selector(close:));
    [apply setTag:1];
    [apply setKeyEquivalent:@"\r"];
}

- (void)show {
    [self buildSheet];
    observeLossOfAttention(self, @selector(previewInactive:), _sheet);
    // The completion holds this object until the sheet ends, then lets it go.
    [_owner beginSheet:_sheet
        completionHandler:^(NSModalResponse) {
          [self clearPreview];
          [self release];
        }];
    // Linked once it is shown, after the window linked its views its own way; they stay as they
    // are while the sheet shows them.
    [[[TonvikKeyViewLoop alloc] initWithRoot:[_sheet contentView]] autorelease];
}

- (void)preview:(id)sender {
    (void)sender;
    [self clearPreview];
    const NSInteger index = [_selector indexOfSelectedItem];
    _previewStarted = std::chrono::steady_clock::now();
    [self tickPreview:nil];
    [_flash start:tonvik::mac::confirmationStyleAt(index) owner:_owner interactionOwner:_sheet];
    _previewTimer = scheduleCommonModesTimer(1.0 / 60, self, @selector(tickPreview:));
}

- (void)tickPreview:(NSTimer*)timer {
    (void)timer;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _previewStarted).count();
    const tonvik::mac::ConfirmationPreviewFrame frame =
        tonvik::mac::confirmationPreviewFrame([_selector indexOfSelectedItem], elapsed);
    if (frame.ended) {
        [self clearPreview];
        return;
    }
    [_preview setConfirmationPressed:frame.pressed];
    [_preview setConfirmationPulse:frame.pulse];
    [_preview setNeedsDisplay:YES];
}

- (void)clearPreview {
    [NSObject cancelPreviousPerformRequestsWithTarget:self];
    [_previewTimer invalidate];
    _previewTimer = nil;
    [_preview setConfirmationPulse:0];
    [_preview setConfirmationPressed:NO];
    [_flash stop];
    [_preview highlight:NO];
    [_detail setStringValue:@""];
    [_preview setNeedsDisplay:YES];
}

- (void)selectionChanged:(id)sender {
    (void)sender;
    [self clearPreview];
}

- (void)previewInactive:(NSNotification*)notification {
    (void)notification;
    [self clearPreview];
}

- (void)close:(id)sender {
    [self clearPreview];
    const tonvik::mac::ConfirmationOptionsClosing closing = tonvik::mac::closeConfirmationOptions(
        *_panel, [sender tag], [_selector indexOfSelectedItem]);
    if (!closing.endSheet) {
        [_detail setStringValue:ns(closing.detail)];
        return;
    }
    [_owner endSheet:_sheet];
}

@end
