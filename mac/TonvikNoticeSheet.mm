#import "mac/TonvikNoticeSheet.h"

#import "mac/TonvikKeyViewLoop.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProductBackground.h"
#import "mac/TonvikSheetWindow.h"
#import "mac/TonvikStrings.h"

namespace {

NSColor* panelTextColor() {
    return [NSColor colorWithSRGBRed:211 / 255.0 green:223 / 255.0 blue:231 / 255.0 alpha:1];
}

TonvikProductBackground* backgroundOf(NSWindow* sheet) {
    const NSRect content = NSMakeRect(0, 0, [[sheet contentView] frame].size.width,
                                      [[sheet contentView] frame].size.height);
    TonvikProductBackground* background =
        [[[TonvikProductBackground alloc] initWithFrame:content] autorelease];
    [sheet setContentView:background];
    return background;
}

TonvikNativeButton* addButton(NSView* view, NSString* title, NSRect frame, id target, SEL action) {
    TonvikNativeButton* button = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
    [button setTitle:title];
    [button setTarget:target];
    [button setAction:action];
    [view addSubview:button];
    return button;
}

// "Done", which Return and Escape press.
TonvikNativeButton* addDoneButton(NSView* view, NSRect frame, id target) {
    TonvikNativeButton* done = addButton(view, @"Done", frame, target, @selector(close:));
    [done setKeyEquivalent:@"\r"];
    return done;
}

NSTextField* detailField(NSString* detail, CGFloat width) {
    NSTextField* field =
        [[[NSTextField alloc] initWithFrame:NSMakeRect(24, 70, width - 48, 164)] autorelease];
    [field setStringValue:detail];
    [field setEditable:NO];
    [field setSelectable:YES];
    [field setBezeled:NO];
    [field setDrawsBackground:NO];
    [field setFont:[NSFont systemFontOfSize:13]];
    [field setTextColor:panelTextColor()];
    [[field cell] setWraps:YES];
    return field;
}

NSScrollView* noticesView(NSString* notices, NSSize sheet) {
    NSScrollView* scroll = [[[NSScrollView alloc]
        initWithFrame:NSMakeRect(16, 54, sheet.width - 32, sheet.height - 70)] autorelease];
    [scroll setHasVerticalScroller:YES];
    [scroll setBorderType:NSBezelBorder];
    const NSSize content = [scroll contentSize];
    NSTextView* text = [[[NSTextView alloc]
        initWithFrame:NSMakeRect(0, 0, content.width, content.height)] autorelease];
    [text setEditable:NO];
    [text setFont:[NSFont systemFontOfSize:13]];
    [text setString:notices];
    [text setVerticallyResizable:YES];
    [text setHorizontallyResizable:NO];
    [text setAutoresizingMask:NSViewWidthSizable];
    [[text textContainer] setWidthTracksTextView:YES];
    [scroll setDocumentView:text];
    return scroll;
}

} // namespace

@implementation TonvikNoticeSheet

- (void)dealloc {
    [_notices release];
    [_sheet release];
    [super dealloc];
}

- (void)showAbout:(NSWindow*)owner detail:(NSString*)detail notices:(NSString*)notices {
    _owner = owner;
    [_notices release];
    _notices = [notices copy];
    const NSSize size = tonvik::mac::sheetContentSizeInside(owner, NSMakeSize(470, 260));
    _sheet =
        [[TonvikSheetWindow alloc] initWithContentRect:NSMakeRect(0, 0, size.width, size.height)
                                             styleMask:NSWindowStyleMaskTitled
                                               backing:NSBackingStoreBuffered
                                                 defer:NO];
    [_sheet setReleasedWhenClosed:NO];
    [_sheet setTitle:@"About Tonvik"];
    [_sheet setAppearance:[owner appearance]];
    NSView* content = backgroundOf(_sheet);
    [content addSubview:detailField(detail, size.width)];
    // In a narrower sheet "Done" gives up the room the notices' button needs.
    const CGFloat doneWidth = size.width < 470 ? 104 : 152;
    TonvikNativeButton* toNotices = addButton(content, tonvik::mac::ns("License & notices\u2026"),
                                              NSMakeRect(24, 18, size.width - 68 - doneWidth, 32),
                                              self, @selector(showNotices:));
    [_sheet setCancelButton:addDoneButton(
                                content, NSMakeRect(size.width - 24 - doneWidth, 18, doneWidth, 32),
                                self)];
    // The completion holds this object until the sheet ends, then lets it go.
    [owner beginSheet:_sheet
        completionHandler:^(NSModalResponse) {
          [self release];
        }];
    // Linked once it is shown, after the window linked its views its own way; they stay as they
    // are while the sheet shows them.
    [[[TonvikKeyViewLoop alloc] initWithRoot:content] autorelease];
    // The focus starts on the first button: the selectable detail, taking it, would open with
    // all its text selected.
    [_sheet makeFirstResponder:toNotices];
}

- (void)showNotices:(id)sender {
    (void)sender;
    const NSRect before = [_sheet frame];
    const NSSize size = tonvik::mac::sheetContentSizeInside(_owner, NSMakeSize(620, 480));
    [_sheet setContentSize:size];
    [_sheet setFrameTopLeftPoint:NSMakePoint(NSMidX(before) - [_sheet frame].size.width / 2,
                                             NSMaxY(before))];
    [_sheet setTitle:@"Tonvik License & notices"];
    NSView* content = backgroundOf(_sheet);
    [content addSubview:noticesView(_notices, size)];
    TonvikNativeButton* done =
        addDoneButton(content, NSMakeRect(size.width - 120, 14, 104, 28), self);
    [_sheet setCancelButton:done];
    [[[TonvikKeyViewLoop alloc] initWithRoot:content] autorelease];
    [_sheet makeFirstResponder:done];
}

- (void)close:(id)sender {
    (void)sender;
    [_owner endSheet:_sheet];
}

@end
