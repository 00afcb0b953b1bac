// The whole refresh of the product surface: the panel's state gathered once, placed by the pure
// placement and applied, writing a frame or a text only where it differs from the shown one.

#import "mac/TonvikProbeView.h"

#import "mac/DrawListPainter.h"
#import "mac/ProductTextMeasure.h"
#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikListenDecisionView.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikPanelMenuButton.h"
#import "mac/TonvikProbeView+TargetBrowser.h"
#import "mac/TonvikProbeViewParts.h"
#import "mac/TonvikProductModeButton.h"
#import "mac/TonvikRollingHeader.h"

#include "mac/logic/ProductMenusModel.h"
#include "mac/logic/ProductPanelPlacement.h"
#include "mac/logic/ProductPanelState.h"
#include "panel/ReaperProbePanel.h"

#include <cmath>

using namespace tonvik::mac::probe;
using tonvik::mac::ProductControl;
using tonvik::mac::ProductControlPlacement;
using tonvik::mac::ProductFont;
using tonvik::mac::ProductFontStyle;

namespace {

tonvik::mac::ProductMenusInputs menuInputs(const tonvik::mac::ProductPanelState& state,
                                           const tonvik::mac::ProductDerivedState& derived) {
    return {.rendering = state.view.rendering,
            .interactive = derived.interactive,
            .fxTargetPresetEntryPointVisible = state.fxTargetPresetEntryPointVisible,
            .adjustMode = derived.adjustMode,
            .rangeFollowsCenter = state.rangeFollowsCenter,
            .canEditListenRenderCap = state.canEditListenRenderCap,
            .visualMode = state.visualMode,
            .lowerQualityCandidateRendering = state.lowerQualityCandidateRendering,
            .auditionDiscardWarningVisible = state.auditionDiscardWarningVisible,
            .matchFadeDurationLabel = state.matchFadeDurationLabel};
}

} // namespace

@implementation TonvikProbeView (Refresh)

- (NSView*)viewOf:(ProductControl)control {
    NSView* views[] = {_productMenu,
                       _optionsMenu,
                       _productModeButton,
                       _actionCaption,
                       _rollingHeader,
                       _outputStatus,
                       _visualMode,
                       _contextualActionButton,
                       _addTargetsButton,
                       _captureButton,
                       _varyingCountLabel,
                       _clearTargetsButton,
                       _expandCollapseRowsButton,
                       _adjustTargetRowsScroll,
                       _prepareRange,
                       _preparePoolDivider,
                       _prepareStepper,
                       _prepareSmaller,
                       _prepareCount,
                       _prepareLarger,
                       _prepareButton,
                       _listenDecisionView,
                       _auditionLevelLabel,
                       _auditionLevel,
                       _retryMuted,
                       _baselineMatchButton,
                       _applyWinnerLevel,
                       _keepBefore,
                       _concludedSave,
                       _cancelRunButton,
                       _candidateStatusScroll};
    return views[static_cast<std::size_t>(control)];
}

- (void)applyText:(NSString*)text to:(NSView*)view {
    if ([view isKindOfClass:[NSTextField class]]) {
        _layoutWrites += setStringIfChanged(static_cast<NSTextField*>(view), text);
    } else if ([view isKindOfClass:[NSPopUpButton class]]) {
        return; // the menus keep their own titles
    } else if ([view isKindOfClass:[NSButton class]]) {
        _layoutWrites += setTitleIfChanged(static_cast<NSButton*>(view), text);
    } else if (view == _candidateStatusScroll &&
               ![[_candidateStatusText string] isEqualToString:text]) {
        [_candidateStatusText setString:text];
        ++_layoutWrites;
    }
}

- (void)applyLook:(const ProductControlPlacement&)placement to:(NSView*)view {
    if (placement.font) {
        NSFont* font = tonvik::mac::productNSFont(*placement.font);
        if (view == _candidateStatusScroll) {
            [_candidateStatusText setFont:font];
        } else if ([view respondsToSelector:@selector(setFont:)] &&
                   ![[static_cast<NSControl*>(view) font] isEqual:font]) {
            [static_cast<NSControl*>(view) setFont:font];
        }
    }
    if (placement.color) {
        NSColor* colour = tonvik::mac::nsColor(*placement.color);
        if (view == _candidateStatusScroll) {
            if (![[_candidateStatusText textColor] isEqual:colour]) {
                [_candidateStatusText setTextColor:colour];
            }
        } else if ([view isKindOfClass:[NSTextField class]] &&
                   ![[static_cast<NSTextField*>(view) textColor] isEqual:colour]) {
            [static_cast<NSTextField*>(view) setTextColor:colour];
        }
    }
    if (placement.state) {
        NSButton* button = static_cast<NSButton*>(view);
        const NSInteger state = *placement.state ? NSControlStateValueOn : NSControlStateValueOff;
        if ([button state] != state) {
            [button setState:state];
        }
    }
    if (placement.toolTip && ![[view toolTip] isEqualToString:ns(*placement.toolTip)]) {
        [view setToolTip:ns(*placement.toolTip)];
    }
    if (placement.accessibilityLabel &&
        ![[view accessibilityLabel] isEqualToString:ns(*placement.accessibilityLabel)]) {
        [view setAccessibilityLabel:ns(*placement.accessibilityLabel)];
    }
}

- (void)applyPlacement:(const ProductControlPlacement&)placement to:(NSView*)view {
    if ([view isHidden] != !placement.shown) {
        [view setHidden:!placement.shown];
    }
    if (!placement.shown) {
        return;
    }
    // A label shows a frozen state by the colour it is given; disabled, AppKit would grey it
    // instead, to 1.9:1 against the panel.
    const bool label =
        [view isKindOfClass:[NSTextField class]] && ![static_cast<NSTextField*>(view) isEditable];
    if ([view isKindOfClass:[NSControl class]] && !label &&
        [static_cast<NSControl*>(view) isEnabled] != placement.enabled) {
        [static_cast<NSControl*>(view) setEnabled:placement.enabled];
    }
    _layoutWrites += setFrameIfChanged(view, tonvik::mac::nsRect(placement.frame));
    if (placement.text) {
        [self applyText:ns(*placement.text) to:view];
    }
    [self applyLook:placement to:view];
}

- (void)applyMenu:(const tonvik::mac::ProductMenuButtonModel&)model to:(NSPopUpButton*)menu {
    for (std::size_t index = 0; index < model.items.size(); ++index) {
        const tonvik::mac::ProductMenuItem& item = model.items[index];
        NSMenuItem* shown = (NSMenuItem*)[menu itemAtIndex:static_cast<NSInteger>(index) + 1];
        if (item.separator) {
            continue;
        }
        if (![[shown title] isEqualToString:ns(item.title)]) {
            [shown setTitle:ns(item.title)];
            ++_layoutWrites;
        }
        if ([shown isEnabled] != item.enabled) {
            [shown setEnabled:item.enabled];
        }
        const NSInteger state = item.checked ? NSControlStateValueOn : NSControlStateValueOff;
        if ([shown state] != state) {
            [shown setState:state];
        }
    }
}

// The height the status text takes laid out at that width.
- (CGFloat)statusTextHeightAt:(CGFloat)width {
    [[_candidateStatusText textContainer] setContainerSize:NSMakeSize(width, CGFLOAT_MAX)];
    [[_candidateStatusText layoutManager]
        ensureLayoutForTextContainer:[_candidateStatusText textContainer]];
    return NSHeight([[_candidateStatusText layoutManager]
               usedRectForTextContainer:[_candidateStatusText textContainer]]) +
           8;
}

// Laid out first at the scroll view's whole width: where every line fits, the text is no
// higher than the view, the scroller hides and the text widens with the clip view. Laid out
// beside a scroller shown for a longer text before, it would wrap once more and keep the
// scroller, the last line below the fold.
- (void)sizeStatusText {
    const NSSize whole = [_candidateStatusScroll frame].size;
    const NSSize visible = [_candidateStatusScroll contentSize];
    NSSize size = NSMakeSize(visible.width, [self statusTextHeightAt:whole.width]);
    if (size.height > whole.height) {
        size.height = [self statusTextHeightAt:visible.width];
    }
    size.height = std::max<CGFloat>(visible.height, size.height);
    if (!NSEqualSizes([_candidateStatusText frame].size, size)) {
        [_candidateStatusText setFrameSize:size];
    }
}

- (void)refreshProductPanel {
    if (_productMenu == nil) {
        return;
    }
    // The surface and the rows read one run snapshot between them.
    const tonvik::ReaperProbePanel::RefreshPass pass(*_panel);
    const tonvik::mac::ProductViewFacts facts{
        .rendering = _rendering != NO,
        .logoHovered = [_productModeButton isHovered] != NO,
        .leftMouseDragging = [[NSApp currentEvent] type] == NSEventTypeLeftMouseDragged,
        .targetBrowserShown = [_targetBrowserPopover isShown] != NO};
    const tonvik::mac::ProductPanelState state =
        tonvik::mac::gatherProductPanelState(*_panel, facts);
    const NSRect bounds = [self bounds];
    const tonvik::mac::ProductPanelPlacement placement = tonvik::mac::placeProductPanel(
        state, NSWidth(bounds), NSHeight(bounds), _textExtents->measurer());
    for (std::size_t index = 0; index < tonvik::mac::productControlCount; ++index) {
        [self applyPlacement:placement.controls[index]
                          to:[self viewOf:static_cast<ProductControl>(index)]];
    }
    const tonvik::mac::ProductMenusInputs inputs = menuInputs(state, placement.derived);
    [self applyMenu:tonvik::mac::productMenuModel(inputs) to:_productMenu];
    [self applyMenu:tonvik::mac::optionsMenuModel(inputs) to:_optionsMenu];

    [_rollingHeader setHighlighted:placement.headerHighlighted];
    [_rollingHeader setAction:ns(placement.caption) animate:placement.headerAnimates];
    if (placement.stopVoteFlight) {
        [self stopVoteFlight];
    }
    if (placement.auditionLevelValue &&
        [_auditionLevel doubleValue] != *placement.auditionLevelValue) {
        [_auditionLevel setDoubleValue:*placement.auditionLevelValue];
    }
    if (![_listenDecisionView isHidden]) {
        [_listenDecisionView setInteractionSuspended:placement.listenDecisionSuspended];
        [_listenDecisionView refreshLayout];
    }
    if (![_adjustTargetRowsScroll isHidden]) {
        [_adjustTargetRowsView refreshReadOnly];
    }
    if (![_candidateStatusScroll isHidden]) {
        [_candidateStatusText setBackgroundColor:panelBackground()];
        [_candidateStatusScroll setDrawsBackground:NO];
        [self sizeStatusText];
    }
    if (placement.refreshTargetBrowser) {
        _panel->refreshProjectTargetBrowser();
        if (![[self targetBrowserFingerprint] isEqualToString:_targetBrowserFingerprint]) {
            [self rebuildTargetBrowser];
        }
    }
    [self keepKeyboard];
    [self setNeedsDisplay:YES];
}

@end
