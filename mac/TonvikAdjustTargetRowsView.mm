#import "mac/TonvikAdjustTargetRowsView.h"

#import "mac/DrawListPainter.h"
#import "mac/SystemTextWidth.h"
#import "mac/TargetHideConfirmation.h"
#import "mac/TargetRowNativeControl.h"
#import "mac/TonvikGhostButton.h"
#import "mac/TonvikStrings.h"
#import "mac/TonvikTargetRowSemanticView.h"

#include "mac/logic/PanelPalette.h"
#include "mac/logic/TargetRowControlPlans.h"
#include "mac/logic/TargetRowDrawing.h"
#include "mac/logic/TargetRowHeaderTexts.h"
#include "mac/logic/TargetRowReadOut.h"
#include "mac/logic/TargetRowsControlKeep.h"
#include "mac/logic/TargetRowsGestureController.h"
#include "mac/logic/TargetRowsLayoutPass.h"
#include "panel/ReaperProbePanel.h"
#include "rows/TargetRowScrolling.h"

#include <algorithm>
#include <cstring>

using namespace tonvik;
using namespace tonvik::mac;

namespace {

NSRect nsRowRect(const TargetRowRect& rect) {
    return NSMakeRect(rect.x, rect.y, rect.width, rect.height);
}

// The outcome wave's pixels copied into an sRGB bitmap and drawn over its rectangle.
void drawOutcomeWave(const TargetOutcomeWave& wave) {
    if (wave.width <= 0 || wave.height <= 0 ||
        wave.pixels.size() != static_cast<std::size_t>(wave.width) * wave.height) {
        return;
    }
    const std::vector<std::uint8_t> bytes = targetOutcomeWaveRgba(wave);
    NSBitmapImageRep* bitmap =
        [[[NSBitmapImageRep alloc] initWithBitmapDataPlanes:NULL
                                                 pixelsWide:wave.width
                                                 pixelsHigh:wave.height
                                              bitsPerSample:8
                                            samplesPerPixel:4
                                                   hasAlpha:YES
                                                   isPlanar:NO
                                             colorSpaceName:NSDeviceRGBColorSpace
                                                bytesPerRow:wave.width * 4
                                               bitsPerPixel:32] autorelease];
    std::memcpy([bitmap bitmapData], bytes.data(), bytes.size());
    NSBitmapImageRep* tagged =
        [bitmap bitmapImageRepByRetaggingWithColorSpace:[NSColorSpace sRGBColorSpace]];
    const NSRect target = NSMakeRect(wave.x, wave.y, wave.width, wave.height);
    [(tagged != nil ? tagged : bitmap) drawInRect:target
                                         fromRect:NSMakeRect(0, 0, wave.width, wave.height)
                                        operation:NSCompositingOperationCopy
                                         fraction:1.0
                                   respectFlipped:YES
                                            hints:nil];
}

} // namespace

@implementation TonvikAdjustTargetRowsView

- (instancetype)initWithPanel:(ReaperProbePanel*)panel owner:(id<TonvikTargetRowsOwner>)owner {
    self = [super initWithFrame:NSMakeRect(0, 0, 584, 1)];
    if (self != nil) {
        _panel = panel;
        _owner = owner;
        _controls = [[NSMutableArray alloc] init];
        _semanticRows = [[NSMutableArray alloc] init];
        _state = new TargetRowsViewState();
        _state->readOutReach = targetRowReadOutReach(systemFontMeasurer());
        _laidOutFrom = new std::optional<TargetRowsLayoutInputs>();
        [self setAccessibilityElement:NO];
    }
    return self;
}

- (void)dealloc {
    [self clearNativeRows];
    [self removeRowsTrackingArea];
    [_controls release];
    [_semanticRows release];
    delete _state;
    delete _laidOutFrom;
    [super dealloc];
}

- (BOOL)isFlipped {
    return YES;
}

- (BOOL)acceptsFirstResponder {
    return YES;
}

- (BOOL)acceptsFirstMouse:(NSEvent*)event {
    (void)event;
    return YES;
}

- (NSArray*)controls {
    return _controls;
}

- (NSArray*)semanticRows {
    return _semanticRows;
}

- (const TargetRowsViewState&)state {
    return *_state;
}

- (void)removeRowsTrackingArea {
    if (_trackingArea != nil) {
        [self removeTrackingArea:_trackingArea];
        [_trackingArea release];
        _trackingArea = nil;
    }
}

- (void)updateTrackingAreas {
    [self removeRowsTrackingArea];
    if ([self window] == nil) {
        [super updateTrackingAreas];
        return;
    }
    const NSTrackingAreaOptions options = NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved |
                                          NSTrackingActiveInKeyWindow | NSTrackingInVisibleRect;
    _trackingArea = [[NSTrackingArea alloc] initWithRect:[self bounds]
                                                 options:options
                                                   owner:self
                                                userInfo:nil];
    [self addTrackingArea:_trackingArea];
    [super updateTrackingAreas];
}

// The area's pointer reports belong to the window the view leaves.
- (void)viewWillMoveToWindow:(NSWindow*)window {
    if (window != [self window]) {
        [self removeRowsTrackingArea];
    }
    [super viewWillMoveToWindow:window];
}

- (void)viewDidMoveToWindow {
    [super viewDidMoveToWindow];
    [self updateTrackingAreas];
}

// --- Refresh ---

// The clip view's bounds when the view scrolls, else its own; the scroll top is the visible
// area's top.
- (NSRect)visibleArea {
    NSClipView* clip = [[self enclosingScrollView] contentView];
    if (clip != nil) {
        return [clip bounds];
    }
    NSRect bounds = [self bounds];
    bounds.origin.y = 0;
    return bounds;
}

- (TargetRowsLayoutInputs)layoutInputsAt:(double)width {
    return targetRowsLayoutInputs(*_panel, *_state, _panel->adjustTargetRowSnapshotsRevision(),
                                  width);
}

// The panel's snapshots as it answers them now: built anew only when something they show moved.
- (void)refreshFromPanel {
    const std::vector<TargetRowSnapshot>& snapshots = _panel->adjustTargetRowSnapshots();
    const NSRect visible = [self visibleArea];
    const auto anchor = captureTargetRowScrollAnchor(_state->rows, visible.origin.y);
    adoptTargetRowsFrame(*_state,
                         layoutTargetRowsPass(*_panel, *_state, snapshots, visible.size.width));
    notePanelTargetRowRevisions(*_state, *_panel);
    *_laidOutFrom = [self layoutInputsAt:visible.size.width];
    [self showRefreshedRowsKeepingAnchor:anchor];
}

// After a frame that may have moved or changed the rows' controls: the view's size, the native
// controls, and the scroll position, which keeps the row at the top steady and then reveals
// the rows the panel asks for. anchor was taken from the frame before.
- (void)showRefreshedRowsKeepingAnchor:(const std::optional<TargetRowScrollAnchor>&)anchor {
    const NSRect visible = [self visibleArea];
    double scrollTop = visible.origin.y;
    NSString* focused = [[[self focusedTargetRowControlIdentifier] copy] autorelease];
    const TargetRowsFrameSize size =
        targetRowsFrameSize(_state->rows, visible.size.width, visible.size.height);
    const NSSize newSize = NSMakeSize(size.width, size.height);
    if (!NSEqualSizes([self frame].size, newSize)) {
        [super setFrameSize:newSize];
        [self updateTrackingAreas];
    }
    [self rebuildNativeRowsPreservingFocus:focused];
    if (anchor) {
        scrollTop = restoreTargetRowScrollAnchor(_state->rows, *anchor, visible.size.height);
    }
    scrollTop = scrollTargetRowsToReveal(_state->rows, _panel->takeAdjustTargetRowRevealIds(),
                                         scrollTop, visible.size.height);
    NSScrollView* scrollView = [self enclosingScrollView];
    if (scrollView != nil) {
        [[scrollView contentView] scrollToPoint:NSMakePoint(0, scrollTop)];
        [scrollView reflectScrolledClipView:[scrollView contentView]];
    }
    [self setNeedsDisplay:YES];
}

- (void)refreshReadOnly {
    (void)_panel->adjustTargetRowSnapshots();
    [self refreshReadOnlyFromLastSnapshots];
}

- (BOOL)frameSizeFits:(const std::vector<TargetRowGeometry>&)rows visible:(NSRect)visible {
    const TargetRowsFrameSize size =
        targetRowsFrameSize(rows, visible.size.width, visible.size.height);
    const NSSize current = [self frame].size;
    return current.width == size.width && current.height == size.height;
}

// A refresh from the panel's snapshots as last answered, which reads nothing from the host. It
// keeps the frame the view holds when it was laid out from the same, and the native controls
// when nothing they show or where they sit changed.
- (void)refreshReadOnlyFromLastSnapshots {
    const NSRect visible = [self visibleArea];
    const TargetRowsLayoutInputs inputs = [self layoutInputsAt:visible.size.width];
    const bool fits = [self frameSizeFits:_state->rows visible:visible];
    if (*_laidOutFrom == inputs && fits) {
        [self setNeedsDisplay:YES];
        return;
    }
    if (fits && [self relayoutChangedRowsFor:inputs]) {
        return;
    }
    const auto anchor = captureTargetRowScrollAnchor(_state->rows, visible.origin.y);
    TargetRowsFrame frame = layoutTargetRowsPass(
        *_panel, *_state, _panel->lastAdjustTargetRowSnapshots(), visible.size.width);
    const bool keep =
        targetRowsKeepControls(_state->snapshots, _state->previousRows, frame.snapshots, frame.rows,
                               [self frameSizeFits:frame.rows visible:visible]);
    if (keep) {
        [self relabelRowsFor:frame.snapshots];
    }
    adoptTargetRowsFrame(*_state, std::move(frame));
    notePanelTargetRowRevisions(*_state, *_panel);
    *_laidOutFrom = [self layoutInputsAt:visible.size.width];
    if (!keep) {
        [self showRefreshedRowsKeepingAnchor:anchor];
        return;
    }
    [self setNeedsDisplay:YES];
}

// After new snapshots alone, with the pointer, the keyboard, the gestures and the width where
// they were: only the rows whose snapshots changed are laid out, relabelled and redrawn. NO,
// with nothing done, when the whole pass must run.
- (BOOL)relayoutChangedRowsFor:(const TargetRowsLayoutInputs&)inputs {
    if (!*_laidOutFrom) {
        return NO;
    }
    TargetRowsLayoutInputs held = **_laidOutFrom;
    held.snapshotsRevision = inputs.snapshotsRevision;
    if (!(held == inputs)) {
        return NO;
    }
    const NSRect visible = [self visibleArea];
    const std::optional<TargetRowsRelayout> relayout = relayoutChangedTargetRows(
        *_panel, *_state, _panel->lastAdjustTargetRowSnapshots(), visible.size.width);
    if (!relayout) {
        return NO;
    }
    *_laidOutFrom = inputs;
    [self showRelayout:*relayout];
    return YES;
}

// A pointer move over the frame as laid out, the panel's snapshots and everything else where
// they were: only the rows whose look the move changed are laid out and redrawn. NO, with
// nothing done, when the whole pass must run.
- (BOOL)relayoutRowsUnderPointer {
    const NSRect visible = [self visibleArea];
    if (!*_laidOutFrom || ![self frameSizeFits:_state->rows visible:visible]) {
        return NO;
    }
    const TargetRowsLayoutInputs inputs = [self layoutInputsAt:visible.size.width];
    const std::optional<TargetRowsRelayout> relayout =
        relayoutTargetRowsUnderPointer(*_panel, *_state, **_laidOutFrom, inputs);
    if (!relayout) {
        return NO;
    }
    *_laidOutFrom = inputs;
    [self showRelayout:*relayout];
    return YES;
}

// The rows a relayout laid out anew, relabelled and marked for redrawing, or the controls made
// anew where a changed row's controls moved.
- (void)showRelayout:(const TargetRowsRelayout&)relayout {
    if (!relayout.controlsKept) {
        [self showRefreshedRowsKeepingAnchor:captureTargetRowScrollAnchor(
                                                 _state->rows, [self visibleArea].origin.y)];
        return;
    }
    for (const std::size_t i : relayout.relabeled) {
        if (i < [_semanticRows count]) {
            [[_semanticRows objectAtIndex:i]
                setAccessibilityLabel:ns(_state->snapshots[i].accessibilityLabel)];
        }
    }
    for (const std::size_t i : relayout.changed) {
        [self setNeedsDisplayInRect:nsRowRect(_state->rows[i].bounds)];
    }
}

// The rows' spoken texts where the new snapshots tell otherwise than those shown.
- (void)relabelRowsFor:(const std::vector<TargetRowSnapshot>&)snapshots {
    const NSUInteger count = MIN([_semanticRows count], snapshots.size());
    for (NSUInteger i = 0; i < count; ++i) {
        const std::string& label = snapshots[i].accessibilityLabel;
        if (i >= _state->snapshots.size() || _state->snapshots[i].accessibilityLabel != label) {
            [[_semanticRows objectAtIndex:i] setAccessibilityLabel:ns(label)];
        }
    }
}

- (void)refreshAfterDomainMutation {
    if (_owner != nil) {
        [_owner refreshFromPanel];
    } else {
        [self refreshFromPanel];
    }
}

// --- Native controls ---

- (void)clearNativeRows {
    for (NSView* control in _controls) {
        [control setIdentifier:nil];
        [control setAccessibilityLabel:nil];
        [control removeFromSuperview];
    }
    [_controls removeAllObjects];
    for (NSView* row in _semanticRows) {
        [row removeFromSuperview];
    }
    [_semanticRows removeAllObjects];
}

- (void)rebuildNativeRowsPreservingFocus:(NSString*)identifier {
    [self clearNativeRows];
    for (std::size_t i = 0; i < _state->rows.size(); ++i) {
        const TargetRowSnapshot& snapshot = _state->snapshots[i];
        const TargetRowGeometry& row = _state->rows[i];
        TonvikTargetRowSemanticView* semantic = [[[TonvikTargetRowSemanticView alloc]
            initWithFrame:nsRowRect(row.bounds)
                    label:ns(snapshot.accessibilityLabel)] autorelease];
        [self addSubview:semantic];
        [_semanticRows addObject:semantic];
        for (const TargetRowControlPlan& plan : targetRowControlPlans(snapshot, row)) {
            NSControl* control = newTargetRowControl(plan);
            [control setIdentifier:ns(plan.identifier)];
            [control setAccessibilityLabel:ns(plan.accessibilityLabel)];
            if (!plan.toolTip.empty()) {
                [control setToolTip:ns(plan.toolTip)];
            }
            [control setEnabled:plan.enabled];
            [control setTarget:self];
            [self addSubview:control];
            [_controls addObject:control];
        }
    }
    [self restoreFocusIdentifier:identifier];
    [_owner targetRowControlsRebuilt];
}

- (void)restoreFocusIdentifier:(NSString*)identifier {
    if (identifier == nil) {
        return;
    }
    for (NSView* control in _controls) {
        if ([[control identifier] isEqualToString:identifier]) {
            [[self window] makeFirstResponder:control];
            return;
        }
    }
}

- (NSString*)focusedTargetRowControlIdentifier {
    id responder = [[self window] firstResponder];
    if (![responder isKindOfClass:[NSView class]]) {
        return nil;
    }
    NSString* identifier = [(NSView*)responder identifier];
    const std::string text = utf8Text(identifier);
    if (text.rfind(kTargetRowIdentifierPrefix, 0) != 0) {
        return nil;
    }
    return [[identifier copy] autorelease];
}

- (std::string)rowIdOf:(id)sender prefix:(std::string_view)prefix {
    return stableIdForControl(utf8Text([(NSView*)sender identifier]), prefix);
}

- (void)participationChanged:(id)sender {
    const std::string rowId = [self rowIdOf:sender prefix:kTargetRowVaryPrefix];
    if (!rowId.empty()) {
        _panel->setAdjustTargetRowParticipation(rowId,
                                                [(NSButton*)sender state] == NSControlStateValueOn);
    }
    [self refreshAfterDomainMutation];
}

- (void)disclosureChanged:(id)sender {
    const std::string rowId = [self rowIdOf:sender prefix:kTargetRowDisclosurePrefix];
    if (const TargetRowSnapshot* row = snapshotWithStableId(*_state, rowId)) {
        _panel->setAdjustTargetRowExpanded(rowId, !row->expanded);
    }
    [self refreshFromPanel];
}

- (void)targetSetupChanged:(id)sender {
    const std::string rowId = [self rowIdOf:sender prefix:kTargetRowSetupPrefix];
    const NSInteger tag = [[(NSPopUpButton*)sender selectedItem] tag];
    const TargetRowSnapshot* row = snapshotWithStableId(*_state, rowId);
    if (row && tag >= 0 && static_cast<std::size_t>(tag) < row->setupDestinations.size()) {
        _panel->applyAdjustTargetRowSetup(rowId, row->setupDestinations[tag]);
    }
    [self refreshAfterDomainMutation];
}

- (void)hideChanged:(id)sender {
    const std::string rowId = [self rowIdOf:sender prefix:kTargetRowHidePrefix];
    const bool hide = [[(NSButton*)sender title] isEqualToString:@"Hide"];
    if (!_panel->setAdjustTargetRowHidden(rowId, hide, false)) {
        confirmPendingTargetHide(*_panel);
    }
    [self refreshAfterDomainMutation];
}

- (void)ghostButtonPressed:(id)sender {
    TonvikGhostButton* button = sender;
    const std::string rowId = utf8Text([button rowId]);
    if ([[button ghostId] length] > 0) {
        _panel->acceptPillSuggestion(rowId, utf8Text([button ghostId]));
    } else {
        _panel->activatePillSuggestion(rowId,
                                       static_cast<TargetRowSnapshot::Suggestion>([button tag]));
    }
    [self refreshAfterDomainMutation];
}

// --- Mouse and keys ---

- (TargetRowPoint)pointOf:(NSEvent*)event {
    const NSPoint point = [self convertPoint:[event locationInWindow] fromView:nil];
    return {point.x, point.y};
}

// Runs the refresh; NO when the event goes to the default handling.
- (BOOL)apply:(TargetRowsRefresh)refresh {
    switch (refresh) {
    case TargetRowsRefresh::none:
        break;
    case TargetRowsRefresh::redraw:
        [self setNeedsDisplay:YES];
        break;
    case TargetRowsRefresh::readOnly:
        [self refreshReadOnly];
        break;
    case TargetRowsRefresh::rows:
        [self refreshFromPanel];
        break;
    case TargetRowsRefresh::panel:
        [self refreshAfterDomainMutation];
        break;
    case TargetRowsRefresh::passOn:
        return NO;
    }
    return YES;
}

- (TargetRowsGestureController)controller {
    return TargetRowsGestureController(*_panel, *_state);
}

- (void)mouseDown:(NSEvent*)event {
    [[self window] makeFirstResponder:self];
    if (![self apply:[self controller].mouseDown([self pointOf:event])]) {
        [super mouseDown:event];
    }
}

- (void)mouseDragged:(NSEvent*)event {
    if (![self apply:[self controller].mouseDragged([self pointOf:event])]) {
        [super mouseDragged:event];
    }
}

- (void)mouseUp:(NSEvent*)event {
    if (![self apply:[self controller].mouseUp([self pointOf:event])]) {
        [super mouseUp:event];
    }
}

// A pointer move changes the panel only by dismissing a suggestion a row shows. Without one,
// the rows it redraws are the panel's as last read, and the host is not asked again: only the
// rows whose look it changed are laid out and redrawn.
- (void)mouseMoved:(NSEvent*)event {
    const bool suggestionShown =
        std::any_of(_state->rows.begin(), _state->rows.end(),
                    [](const TargetRowGeometry& row) { return !row.ghostPills.empty(); });
    const TargetRowPoint point = [self pointOf:event];
    const TargetRowsRefresh refresh = [self controller].mouseMoved(point);
    const std::optional<std::string> headerTip =
        _state->toolTip
            ? std::nullopt
            : targetRowsHeaderToolTip(_state->snapshots, _state->rows, [self rowFonts], point);
    NSString* tip = _state->toolTip ? ns(*_state->toolTip) : headerTip ? ns(*headerTip) : nil;
    NSString* shown = [self toolTip];
    if (!(tip == shown || [tip isEqualToString:shown])) {
        [self setToolTip:tip];
    }
    if (refresh == TargetRowsRefresh::readOnly && !suggestionShown) {
        if (![self relayoutRowsUnderPointer]) {
            [self refreshReadOnlyFromLastSnapshots];
        }
        return;
    }
    [self apply:refresh];
}

- (void)mouseExited:(NSEvent*)event {
    (void)event;
    [self apply:[self controller].mouseExited()];
}

- (void)cancelActiveGesture {
    [self apply:[self controller].cancelActiveGesture()];
}

- (void)keyDown:(NSEvent*)event {
    const TargetRowKey key{[event keyCode],
                           static_cast<std::uint64_t>([event modifierFlags]),
                           utf8Text([event characters])};
    if (![self apply:[self controller].keyDown(key)]) {
        [super keyDown:event];
    }
}

// --- Drawing ---

// The rows' fonts for the panel's size, as they are drawn.
- (TargetRowFonts)rowFonts {
    const NSSize content = [[[self window] contentView] frame].size;
    return targetRowFonts(content.width, content.height, systemFontMeasurer());
}

- (void)drawRect:(NSRect)dirty {
    [super drawRect:dirty];
    DrawList background;
    background.fill(DrawShape::rectangle(drawRect(dirty)), palette::background);
    paintDrawList(background);
    for (const TargetRowPaint& paint :
         targetRowsPaint(_state->snapshots, _state->rows, drawRect(dirty), [self rowFonts])) {
        paintDrawList(paint.box);
        if (paint.wave) {
            drawOutcomeWave(*paint.wave);
        }
        paintDrawList(paint.content);
    }
}

@end
