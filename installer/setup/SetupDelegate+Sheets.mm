#import "installer/setup/SetupDelegate.h"

#import "installer/setup/SetupStrings.h"

#include <algorithm>

using tonvik::setup::ns;

namespace {

#if defined(GNUSTEP)
// GNUstep's alert has no accessory view; ours shows one and answers a test's script.
using SetupAlert = TonvikScriptedAlert;
#else
using SetupAlert = NSAlert;
#endif

SetupAlert* newAlert() {
    return [[[SetupAlert alloc] init] autorelease];
}

// A scroll view of at most 610 x 380 points holding the text, read-only but selectable, wrapping
// at the view's width.
NSScrollView* noticeTextView(NSString* text) {
    NSScrollView* scroll =
        [[[NSScrollView alloc] initWithFrame:NSMakeRect(0, 0, 610, 380)] autorelease];
    [scroll setHasVerticalScroller:YES];
    [scroll setHasHorizontalScroller:NO];
    [scroll setBorderType:NSBezelBorder];
    const NSSize content = [scroll contentSize];
    NSTextView* view = [[[NSTextView alloc]
        initWithFrame:NSMakeRect(0, 0, content.width, content.height)] autorelease];
    [view setEditable:NO];
    [view setSelectable:YES];
    [view setFont:[NSFont systemFontOfSize:13]];
    [view setMinSize:NSMakeSize(0, content.height)];
    [view setMaxSize:NSMakeSize(1e7, 1e7)];
    [view setVerticallyResizable:YES];
    [view setHorizontallyResizable:NO];
    [view setAutoresizingMask:NSViewWidthSizable];
    [[view textContainer] setWidthTracksTextView:YES];
    [view setString:text];
    [scroll setDocumentView:view];
    return scroll;
}

// A sheet hangs inside its window: the accessory gives up what the laid-out alert would reach
// past the window's content, with a margin on each side.
void fitAccessoryInside(SetupAlert* alert, NSWindow* window) {
    constexpr CGFloat kMargin = 12;
    [alert layout];
    const NSSize room = [[window contentView] frame].size;
    const NSSize sheet = [[alert window] frame].size;
    NSView* accessory = [alert accessoryView];
    NSSize size = [accessory frame].size;
    size.width -= std::max<CGFloat>(0, sheet.width - room.width + 2 * kMargin);
    size.height -= std::max<CGFloat>(0, sheet.height - room.height + kMargin);
    [accessory setFrameSize:size];
    [alert layout];
}

} // namespace

@implementation SetupDelegate (Sheets)

- (void)showError:(NSString*)error {
    SetupAlert* alert = newAlert();
    [alert setMessageText:ns(tonvik::setup_text::errorMessage)];
    [alert setInformativeText:error];
    [alert addButtonWithTitle:ns(tonvik::setup_text::errorButton)];
    [alert beginSheetModalForWindow:_window completionHandler:nil];
}

- (void)showNotice:(NSString*)title text:(NSString*)text {
    SetupAlert* alert = newAlert();
    [alert setMessageText:title];
    [alert addButtonWithTitle:ns(tonvik::setup_text::noticeButton)];
    [alert setAccessoryView:noticeTextView(text)];
    fitAccessoryInside(alert, _window);
    [alert beginSheetModalForWindow:_window completionHandler:nil];
}

- (void)chooseFolder {
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    [panel setCanChooseDirectories:YES];
    [panel setCanChooseFiles:NO];
    [panel setAllowsMultipleSelection:NO];
    [panel setPrompt:ns(tonvik::setup_text::browsePrompt)];
    NSTextField* destination = _destination;
    [panel beginSheetModalForWindow:_window
                  completionHandler:^(NSModalResponse response) {
                    NSArray* chosen = [panel URLs];
                    if (response == NSModalResponseOK && [chosen count] == 1) {
                        [destination setStringValue:[[chosen objectAtIndex:0] path]];
                    }
                  }];
}

@end
