#import "mac/TonvikFxPresetManagerMac.h"

#import "mac/SystemTextWidth.h"
#import "mac/TonvikKeyViewLoop.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikProductBackground.h"
#import "mac/TonvikSheetWindow.h"
#import "mac/TonvikStrings.h"

#include "mac/FxTargetPresetManager.h"
#include "mac/logic/FxPresetSheetLayout.h"
#include "panel/ReaperProbePanel.h"
#include "rows/PanelLayoutPolicy.h"

#include <string>
#include <vector>

using tonvik::mac::FxPresetSheetButton;
using tonvik::mac::FxPresetSheetItem;
using tonvik::mac::FxPresetStatusColor;
using tonvik::mac::ns;

namespace {

NSColor* sheetTextColor() {
    return [NSColor colorWithSRGBRed:0.82745 green:0.87451 blue:0.90588 alpha:1];
}

NSColor* statusColor(const FxPresetStatusColor& color) {
    switch (color.system) {
    case FxPresetStatusColor::System::red:
        return [NSColor systemRedColor];
    case FxPresetStatusColor::System::orange:
        return [NSColor systemOrangeColor];
    case FxPresetStatusColor::System::label:
        return [NSColor labelColor];
    case FxPresetStatusColor::System::none:
        break;
    }
    return [NSColor colorWithCalibratedRed:color.rgb.red
                                     green:color.rgb.green
                                      blue:color.rgb.blue
                                     alpha:1];
}

NSTextField* label(NSView* content, NSString* text) {
    NSTextField* field = [[[NSTextField alloc] initWithFrame:NSZeroRect] autorelease];
    [field setStringValue:text];
    [field setBezeled:NO];
    [field setDrawsBackground:NO];
    [field setEditable:NO];
    [field setSelectable:NO];
    [field setFont:[NSFont boldSystemFontOfSize:13]];
    [field setTextColor:sheetTextColor()];
    [content addSubview:field];
    return field;
}

NSPopUpButton* popUp(NSView* content, NSString* accessibility, id target) {
    NSPopUpButton* button = [[[NSPopUpButton alloc] initWithFrame:NSZeroRect
                                                        pullsDown:NO] autorelease];
    [button setAccessibilityLabel:accessibility];
    [button setTarget:target];
    [button setAction:@selector(selectionChanged:)];
    [content addSubview:button];
    return button;
}

NSScrollView* textArea(NSView* content, NSString* accessibility, NSTextView** text) {
    NSScrollView* scroll = [[[NSScrollView alloc] initWithFrame:NSZeroRect] autorelease];
    [scroll setHasVerticalScroller:YES];
    NSTextView* view = [[[NSTextView alloc] initWithFrame:NSZeroRect] autorelease];
    [view setEditable:NO];
    [view setDrawsBackground:NO];
    [view setTextColor:sheetTextColor()];
    [view setAccessibilityLabel:accessibility];
    [view setVerticallyResizable:YES];
    [view setHorizontallyResizable:NO];
    [view setMaxSize:NSMakeSize(CGFLOAT_MAX, CGFLOAT_MAX)];
    [[view textContainer] setWidthTracksTextView:YES];
    [scroll setDocumentView:view];
    [scroll setDrawsBackground:NO];
    [content addSubview:scroll];
    *text = view;
    return scroll;
}

// The text as wide as the room beside the scroller and at least as high as the room: it
// scrolls only when its lines need more.
void fitDocument(NSScrollView* scroll) {
    NSTextView* text = static_cast<NSTextView*>([scroll documentView]);
    const NSSize room = [scroll contentSize];
    [text setMinSize:NSMakeSize(0, room.height)];
    [text setFrame:NSMakeRect(0, 0, room.width, room.height)];
    [text sizeToFit];
}

NSRect frameOf(const tonvik::mac::DrawRect& rect) {
    return NSMakeRect(rect.x, rect.y, rect.width, rect.height);
}

// The items in order, each with its tag; the selected tag chosen, or nothing.
void fillPopUp(NSPopUpButton* button, const std::vector<FxPresetSheetItem>& items,
               std::optional<std::size_t> selected) {
    [button removeAllItems];
    NSMenu* menu = [button menu];
    for (const FxPresetSheetItem& item : items) {
        id<NSMenuItem> added = [menu addItemWithTitle:ns(item.title) action:NULL keyEquivalent:@""];
        [added setTag:static_cast<NSInteger>(item.tag)];
    }
    if (selected) {
        [button selectItemWithTag:static_cast<NSInteger>(*selected)];
    } else {
        [button selectItem:nil];
    }
}

std::optional<std::size_t> selectedTag(NSPopUpButton* button) {
    id<NSMenuItem> item = [button selectedItem];
    if (item == nil || [item tag] < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>([item tag]);
}

} // namespace

namespace tonvik {

void showNativeFxTargetPresetManager(ReaperProbePanel& panel, void* window) {
    NSWindow* owner = static_cast<NSWindow*>(window);
    if (owner == nil || [owner attachedSheet] != nil) {
        return;
    }
    [[[TonvikFxPresetManagerMac alloc] initWithPanel:&panel owner:owner] show];
}

} // namespace tonvik

@implementation TonvikFxPresetManagerMac

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel owner:(NSWindow*)owner {
    self = [super init];
    if (self != nil) {
        _panel = panel;
        _owner = owner;
        _operations = [[NSMutableArray alloc] init];
        _topControls = [[NSMutableArray alloc] init];
    }
    return self;
}

- (void)dealloc {
    dropKeyViewLoop(&_keyViewLoop);
    [_operations release];
    [_topControls release];
    [_sheet release];
    [super dealloc];
}

- (TonvikNativeButton*)addAction:(NSString*)title tag:(NSInteger)tag frame:(NSRect)frame {
    TonvikNativeButton* button = [[[TonvikNativeButton alloc] initWithFrame:frame] autorelease];
    [button setTitle:title];
    [button setBezelStyle:NSBezelStyleRounded];
    [button setTag:tag];
    [button setTarget:self];
    [button setAction:@selector(performOperation:)];
    [[_sheet contentView] addSubview:button];
    [_operations addObject:button];
    return button;
}

// The controls, placed by -layOut.
- (void)buildControls {
    NSView* content = [_sheet contentView];
    NSTextField* instanceLabel = label(content, @"FX instance");
    _instances = popUp(content, @"FX instance", self);
    NSTextField* presetLabel = label(content, @"Preset");
    _nameLabel = label(content, @"Preset name");
    _presets = popUp(content, @"Preset", self);
    _name = [[[NSTextField alloc] initWithFrame:NSZeroRect] autorelease];
    [_name setAccessibilityLabel:@"Preset name"];
    [_name setDelegate:self];
    [content addSubview:_name];
    _membersLabel = label(content, @"Targets saved in new preset");
    _membersScroll = textArea(content, @"Targets saved in new preset", &_members);
    [_membersScroll setBorderType:NSBezelBorder];
    _statusScroll = textArea(content, @"FX Target Preset status", &_status);
    [_statusScroll setBorderType:NSNoBorder];
    [_topControls
        addObjectsFromArray:[NSArray arrayWithObjects:instanceLabel, _instances, presetLabel,
                                                      _nameLabel, _presets, _name, _membersLabel,
                                                      _membersScroll, nil]];
    for (int tag = 1; tag <= tonvik::mac::kFxPresetOperationCount; ++tag) {
        const FxPresetSheetButton initial = tonvik::mac::fxPresetOperationButton(tag);
        [self addAction:ns(initial.title) tag:tag frame:frameOf(initial.frame)];
    }
    _refreshButton = [self addAction:@"Refresh" tag:0 frame:NSZeroRect];
    [_refreshButton setAction:@selector(refreshClicked:)];
    [_operations removeObject:_refreshButton];
    _closeButton = [self addAction:@"Close" tag:0 frame:NSZeroRect];
    [_closeButton setAction:@selector(close:)];
    [_closeButton setKeyEquivalent:@"\x1b"];
    [_operations removeObject:_closeButton];
}

// Every control where the sheet's width and form put it, and the sheet as high as they need.
- (void)layOut {
    const double width = NSWidth([[_sheet contentView] frame]);
    const tonvik::mac::FxPresetSheetFrames frames = tonvik::mac::fxPresetSheetFrames(
        width, _model->compact(), _model->buttons(), [self densityIncrement],
        tonvik::mac::systemFontMeasurer(), tonvik::mac::systemFontMeasurer(true));
    const tonvik::mac::DrawRect upper[] = {
        frames.instanceLabel, frames.instances, frames.presetLabel,  frames.nameLabel,
        frames.presets,       frames.name,      frames.membersLabel, frames.members};
    NSUInteger index = 0;
    for (NSView* view in _topControls) {
        [view setFrame:frameOf(upper[index++])];
    }
    [_statusScroll setFrame:frameOf(frames.status)];
    fitDocument(_membersScroll);
    fitDocument(_statusScroll);
    for (TonvikNativeButton* button in _operations) {
        [button setFrame:frameOf(frames.operations.at(static_cast<std::size_t>([button tag] - 1)))];
    }
    [_refreshButton setFrame:frameOf(frames.refresh)];
    [_closeButton setFrame:frameOf(frames.close)];
    if (NSHeight([[_sheet contentView] frame]) != frames.height) {
        [_sheet setContentSize:NSMakeSize(frames.width, frames.height)];
        [[_sheet contentView] setNeedsDisplay:YES];
    }
}

- (double)densityIncrement {
    const NSSize ownerSize = [[_owner contentView] frame].size;
    return tonvik::panelTypographyPolicyForSize(static_cast<std::int32_t>(ownerSize.width),
                                                static_cast<std::int32_t>(ownerSize.height))
        .bodyPointDelta;
}

// The control's text at 13 + the density increment, smaller while it does not fit.
- (void)fitFont:(NSControl*)control density:(double)density {
    const BOOL bold =
        ([[NSFontManager sharedFontManager] traitsOfFont:[control font]] & NSBoldFontMask) != 0;
    NSString* text = [control isKindOfClass:[NSButton class]]
                         ? [static_cast<NSButton*>(control) title]
                         : [control stringValue];
    const double size =
        tonvik::mac::fittedFxPresetFontSize(tonvik::mac::utf8Text(text), [control frame].size.width,
                                            density, tonvik::mac::systemFontMeasurer(bold));
    [control setFont:tonvik::mac::systemFont(size, bold)];
}

- (void)fitFonts {
    const double density = [self densityIncrement];
    for (NSView* view in [[_sheet contentView] subviews]) {
        if ([view isKindOfClass:[NSControl class]]) {
            [self fitFont:static_cast<NSControl*>(view) density:density];
        }
    }
    [_members setFont:[NSFont systemFontOfSize:13 + density]];
    [_status setFont:[NSFont systemFontOfSize:12 + density]];
}

- (void)show {
    // 720 wide where the panel holds it; in a narrower panel the controls narrow and reflow.
    const NSSize size = tonvik::mac::sheetContentSizeInside(
        _owner, NSMakeSize(tonvik::mac::kFxPresetSheetWidth, tonvik::mac::kFxPresetSheetHeight));
    _sheet = [[NSPanel alloc]
        initWithContentRect:NSMakeRect(0, 0, size.width, tonvik::mac::kFxPresetSheetHeight)
                  styleMask:NSWindowStyleMaskTitled
                    backing:NSBackingStoreBuffered
                      defer:NO];
    [_sheet setReleasedWhenClosed:NO];
    [_sheet setTitle:@"Tonvik FX Target Presets"];
    [_sheet setAppearance:[_owner appearance]];
    [_sheet setContentView:[[[TonvikProductBackground alloc]
                               initWithFrame:NSMakeRect(0, 0, size.width,
                                                        tonvik::mac::kFxPresetSheetHeight)]
                               autorelease]];
    [self buildControls];
    _model.emplace(*_panel);
    _model->show();
    [self layOut];
    [self fitFonts];
    [self apply];
    // The completion holds this object until the sheet ends, however it ends, then lets it go.
    [_owner beginSheet:_sheet
        completionHandler:^(NSModalResponse) {
          _model->close();
          [self release];
        }];
    // Linked again once it is shown, after the window linked its views its own way.
    refreshKeyViewLoop(&_keyViewLoop, [_sheet contentView]);
}

// Puts the model's lists, texts, buttons, colour and form on the controls.
- (void)apply {
    const tonvik::mac::FxPresetSheetModel& model = *_model;
    fillPopUp(_instances, model.instanceItems(), model.selectedInstance());
    fillPopUp(_presets, model.presetItems(), model.selectedPreset());
    // A chosen title as the other texts are: smaller while it does not fit, down to 11 points,
    // and whole in a tool tip where a narrow sheet still cuts it.
    for (NSPopUpButton *popUp in [NSArray arrayWithObjects:_instances, _presets, nil]) {
        [self fitFont:popUp density:[self densityIncrement]];
        [popUp setToolTip:[popUp titleOfSelectedItem]];
    }
    if (![[_name stringValue] isEqualToString:ns(model.nameText())]) {
        [_name setStringValue:ns(model.nameText())];
    }
    [_members setString:ns(model.membersText())];
    for (NSView *view in
         [NSArray arrayWithObjects:_nameLabel, _name, _membersLabel, _membersScroll, nil]) {
        [view setHidden:model.setupHidden()];
    }
    NSMutableArray* retitled = [NSMutableArray array];
    for (TonvikNativeButton* button in _operations) {
        const FxPresetSheetButton& state = model.button(static_cast<int>([button tag]));
        [button setHidden:state.hidden];
        [button setEnabled:state.enabled];
        if (![[button title] isEqualToString:ns(state.title)]) {
            [button setTitle:ns(state.title)];
            [retitled addObject:button];
        }
    }
    [_status setString:ns(model.statusText())];
    const BOOL contrast =
        [[NSWorkspace sharedWorkspace] accessibilityDisplayShouldIncreaseContrast];
    [_status
        setTextColor:statusColor(tonvik::mac::fxPresetStatusColor(model.statusTone(), contrast))];
    [_statusScroll setHidden:!model.statusShown()];
    [self layOut];
    // "Confirm Delete" and the other armed titles are longer than the ones they replace.
    for (TonvikNativeButton* button in retitled) {
        [self fitFont:button density:[self densityIncrement]];
    }
    [self showStatusScrollerOnlyWhenNeeded];
    refreshKeyViewLoop(&_keyViewLoop, [_sheet contentView]);
}

// No empty scroller beside a short status: it shows only while the text is taller than its
// room. Decided here, as GNUstep's own autohiding differs between its releases and places its
// scrollers anew only when told.
- (void)showStatusScrollerOnlyWhenNeeded {
    NSLayoutManager* layout = [_status layoutManager];
    NSTextContainer* container = [_status textContainer];
    [layout glyphRangeForTextContainer:container];
    const CGFloat textHeight = NSHeight([layout usedRectForTextContainer:container]) +
                               2 * [_status textContainerInset].height;
    const BOOL needed = textHeight > [_statusScroll contentSize].height;
    if (needed != [_statusScroll hasVerticalScroller]) {
        [_statusScroll setHasVerticalScroller:needed];
        [_statusScroll tile];
        fitDocument(_statusScroll);
    }
}

- (void)close:(id)sender {
    (void)sender;
    [[self retain] autorelease];
    [_sheet orderOut:nil];
    [_owner endSheet:_sheet];
}

- (void)refreshClicked:(id)sender {
    (void)sender;
    _model->refreshClicked();
    [self apply];
}

- (void)selectionChanged:(id)sender {
    if (sender == _instances) {
        _model->selectInstance(selectedTag(_instances));
    } else {
        _model->selectPreset(selectedTag(_presets));
    }
    [self apply];
}

- (void)controlTextDidChange:(NSNotification*)notification {
    if ([notification object] != _name) {
        return;
    }
    _model->nameTextChanged(tonvik::mac::utf8Text([_name stringValue]));
    [self apply];
}

- (void)performOperation:(id)sender {
    if (_model->performOperation(static_cast<int>([sender tag]))) {
        [self close:nil];
        return;
    }
    [self apply];
}

@end
