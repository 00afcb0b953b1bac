#import "mac/TonvikProbeView+TargetBrowser.h"

#import "mac/DrawListPainter.h"
#import "mac/TargetHideConfirmation.h"
#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikKeyViewLoop.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikStrings.h"

#include "mac/logic/PanelPalette.h"
#include "mac/logic/TargetBrowserListPlan.h"
#include "mac/logic/TargetBrowserTitleFont.h"
#include "panel/ReaperProbePanel.h"

#include <algorithm>
#include <optional>
#include <string>

using namespace tonvik::mac;

namespace {

// The list's width beside the vertical scroller, whether the scroller shows now or not: a list
// that grows past the visible height keeps its layout.
double visibleListWidth(NSScrollView* scroll) {
    return [NSScrollView contentSizeForFrameSize:[scroll frame].size
                           hasHorizontalScroller:NO
                             hasVerticalScroller:YES
                                      borderType:[scroll borderType]]
        .width;
}

const NSSize kPopoverSize = {392, 430};

NSPopover* makeTransientPopover() {
#if defined(GNUSTEP)
    NSPopover* popover = [[TonvikTransientPopover alloc] init];
#else
    NSPopover* popover = [[NSPopover alloc] init];
#endif
    [popover setBehavior:NSPopoverBehaviorTransient];
    [popover setContentSize:kPopoverSize];
    return popover;
}

NSTextField* makeHeading() {
    NSTextField* heading = [[NSTextField alloc] initWithFrame:NSMakeRect(10, 399, 372, 22)];
    [heading setStringValue:@"Project Target Browser"];
    [heading setBezeled:NO];
    [heading setDrawsBackground:NO];
    [heading setEditable:NO];
    [heading setSelectable:NO];
    [heading setTextColor:nsColor(palette::text)];
    return heading;
}

NSAttributedString* itemTitle(const TargetBrowserButtonPlan& plan, double pointSize) {
    NSDictionary* attributes = [NSDictionary
        dictionaryWithObjectsAndKeys:[NSFont systemFontOfSize:pointSize], NSFontAttributeName,
                                     nsColor(palette::text), NSForegroundColorAttributeName, nil];
    return [[[NSAttributedString alloc] initWithString:tonvik::mac::ns(plan.title)
                                            attributes:attributes] autorelease];
}

MeasuredTitle measuredTitle(const std::string& title, double pointSize) {
    NSDictionary* attributes =
        [NSDictionary dictionaryWithObject:[NSFont systemFontOfSize:pointSize]
                                    forKey:NSFontAttributeName];
    const NSSize size = [tonvik::mac::ns(title) sizeWithAttributes:attributes];
    return {size.width, size.height};
}

} // namespace

// The popover's parts, made once per view.
@interface TonvikProbeView (TargetBrowserParts)
- (void)buildTargetBrowserPopover;
- (TonvikNativeButton*)targetBrowserButton:(const TargetBrowserButtonPlan&)plan;
- (void)linkTargetBrowserKeys;
@end

@implementation TonvikProbeView (TargetBrowserParts)

- (void)buildTargetBrowserPopover {
    _targetBrowserPopover = makeTransientPopover();
    NSView* content =
        [[NSView alloc] initWithFrame:NSMakeRect(0, 0, kPopoverSize.width, kPopoverSize.height)];
    _targetBrowserHeading = makeHeading();
    [content addSubview:_targetBrowserHeading];

    _targetBrowserSearch = [[NSSearchField alloc] initWithFrame:NSMakeRect(10, 368, 372, 24)];
    [[_targetBrowserSearch cell] setPlaceholderString:@"Search tracks, sends, FX, parameters"];
    [[_targetBrowserSearch cell] setSendsSearchStringImmediately:YES];
    [_targetBrowserSearch setTarget:self];
    [_targetBrowserSearch setAction:@selector(targetBrowserSearchChanged:)];
    [content addSubview:_targetBrowserSearch];

    _targetBrowserScroll =
        [[NSScrollView alloc] initWithFrame:NSMakeRect(10, 10, kTargetBrowserScrollWidth, 350)];
    [_targetBrowserScroll setHasVerticalScroller:YES];
    [_targetBrowserScroll setHasHorizontalScroller:NO];
    [_targetBrowserScroll setAutohidesScrollers:YES];
    [_targetBrowserScroll setDrawsBackground:YES];
    _targetBrowserDocument =
        [[NSView alloc] initWithFrame:NSMakeRect(0, 0, visibleListWidth(_targetBrowserScroll),
                                                 kTargetBrowserMinimumDocumentHeight)];
    [_targetBrowserScroll setDocumentView:_targetBrowserDocument];
    [content addSubview:_targetBrowserScroll];

    NSViewController* controller = [[NSViewController alloc] init];
    [controller setView:content];
    [content release];
    [_targetBrowserPopover setContentViewController:controller];
    [controller release];
}

- (TonvikNativeButton*)targetBrowserButton:(const TargetBrowserButtonPlan&)plan {
    TonvikNativeButton* button =
        [[[TonvikNativeButton alloc] initWithFrame:nsRect(plan.frame)] autorelease];
    if (plan.kind == TargetBrowserItemKind::leaf) {
        [button setButtonType:NSButtonTypeSwitch];
        [button setState:plan.checked ? NSControlStateValueOn : NSControlStateValueOff];
    } else {
        [button setButtonType:NSButtonTypeMomentaryPushIn];
        [button setBordered:NO];
        [button setAlignment:NSTextAlignmentLeft];
        [button setTag:plan.tag];
    }
    const NSSize viewSize = [self bounds].size;
    const double pointSize =
        targetBrowserTitleFontSize(plan, static_cast<std::int32_t>(viewSize.width),
                                   static_cast<std::int32_t>(viewSize.height), measuredTitle);
    [button setAttributedTitle:itemTitle(plan, pointSize)];
    [button setIdentifier:tonvik::mac::ns(plan.identifier)];
    [button setTarget:self];
    [button setAction:@selector(targetBrowserItemChanged:)];
    return button;
}

// Linked once the popover shows its list, after its window linked the views its own way, and
// again for each list it shows.
- (void)linkTargetBrowserKeys {
    refreshKeyViewLoop(&_targetBrowserKeyViewLoop,
                       [[_targetBrowserPopover contentViewController] view]);
}

@end

@implementation TonvikProbeView (TargetBrowser)

- (void)openTargetBrowser:(id)sender {
    (void)sender;
    if (_targetBrowserPopover == nil) {
        [self buildTargetBrowserPopover];
    }
    [[[_targetBrowserPopover contentViewController] view]
        setAppearance:[NSAppearance appearanceNamed:NSAppearanceNameDarkAqua]];
    [_targetBrowserScroll setBackgroundColor:nsColor(palette::background)];
    [[_targetBrowserScroll contentView] setBackgroundColor:nsColor(palette::background)];
    _panel->refreshProjectTargetBrowser();
    [_targetBrowserSearch setStringValue:tonvik::mac::ns(_panel->projectTargetBrowserSearchText())];
    [self rebuildTargetBrowser];
    [_targetBrowserPopover showRelativeToRect:[_addTargetsButton bounds]
                                       ofView:_addTargetsButton
                                preferredEdge:NSMaxYEdge];
    [self linkTargetBrowserKeys];
    [[_targetBrowserSearch window] makeFirstResponder:_targetBrowserSearch];
}

- (void)rebuildTargetBrowser {
    if (_targetBrowserDocument == nil) {
        return;
    }
    // The list is laid out from the document's top: a list that opens shows its top, and one
    // rebuilt while shown keeps the part the user looks at, however the document's height moves.
    NSClipView* clip = [_targetBrowserScroll contentView];
    const double fromTop =
        [_targetBrowserPopover isShown]
            ? std::max(0.0, static_cast<double>(NSMaxY([_targetBrowserDocument frame]) -
                                                NSMaxY([clip documentVisibleRect])))
            : 0.0;
    for (NSView* button in _targetBrowserRows) {
        [button removeFromSuperview];
    }
    [_targetBrowserRows removeAllObjects];
    const TargetBrowserListPlan plan = targetBrowserListPlan(
        _panel->projectTargetBrowserSearchText(), _panel->projectTargetBrowserItems(),
        visibleListWidth(_targetBrowserScroll));
    [_targetBrowserDocument setFrameSize:NSMakeSize(plan.documentWidth, plan.documentHeight)];
    for (const TargetBrowserButtonPlan& item : plan.buttons) {
        TonvikNativeButton* button = [self targetBrowserButton:item];
        [_targetBrowserDocument addSubview:button];
        [_targetBrowserRows addObject:button];
    }
    const double visibleHeight = NSHeight([clip bounds]);
    const double top = std::max(0.0, plan.documentHeight - visibleHeight - fromTop);
    [clip scrollToPoint:NSMakePoint(0, top)];
    [_targetBrowserScroll reflectScrolledClipView:clip];
    [_targetBrowserFingerprint release];
    _targetBrowserFingerprint = [tonvik::mac::ns(plan.fingerprint) copy];
    if ([_targetBrowserPopover isShown]) {
        [self linkTargetBrowserKeys];
    }
}

- (NSString*)targetBrowserFingerprint {
    return tonvik::mac::ns(::tonvik::mac::targetBrowserFingerprint(
        _panel->projectTargetBrowserSearchText(), _panel->projectTargetBrowserItems()));
}

- (void)targetBrowserSearchChanged:(id)sender {
    _panel->setProjectTargetBrowserSearchText(
        utf8Text([static_cast<NSControl*>(sender) stringValue]));
    [self rebuildTargetBrowser];
}

- (void)targetBrowserItemChanged:(id)sender {
    NSButton* button = static_cast<NSButton*>(sender);
    // The rebuild below takes the clicked button out of the list while it is still sending.
    [[button retain] autorelease];
    const std::optional<TargetBrowserClickedItem> clicked =
        targetBrowserClickedItem(utf8Text([button identifier]));
    if (!clicked) {
        return;
    }
    _panel->setProjectTargetBrowserFocusedItem(clicked->id);
    if (clicked->leaf) {
        const bool on = [button state] == NSControlStateValueOn;
        if (!_panel->setProjectTargetBrowserLeafChecked(clicked->id, on) && !on) {
            confirmPendingTargetHide(*_panel);
        }
        [self refreshFromPanel];
        return;
    }
    _panel->setProjectTargetBrowserExpanded(clicked->id, [button tag] == 0);
    _panel->refreshProjectTargetBrowser();
    [self rebuildTargetBrowser];
    [_adjustTargetRowsView refreshFromPanel];
}

@end
