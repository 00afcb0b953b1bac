#pragma once

// The Adjust mode's target rows: drawn from the panel's row snapshots and the shared row
// layout, with native controls laid over each row and editing by mouse and keys. The view
// keeps a plain pointer to the panel and calls its row commands; after a change the owner
// refreshes the whole panel.

#import "mac/TonvikAppKit.h"

#include "mac/logic/TargetRowsLayoutPass.h"
#include "mac/logic/TargetRowsViewState.h"

#include <optional>

namespace tonvik {
class ReaperProbePanel;
}

// The main panel view as the rows view sees it.
@protocol TonvikTargetRowsOwner <NSObject>
- (void)refreshFromPanel;
// The rows' controls were made anew: Tab's way through them is to be worked out again.
- (void)targetRowControlsRebuilt;
@end

@interface TonvikAdjustTargetRowsView : NSView {
    tonvik::ReaperProbePanel* _panel;
    id<TonvikTargetRowsOwner> _owner; // not retained
    NSMutableArray* _controls;
    NSMutableArray* _semanticRows;
    tonvik::mac::TargetRowsViewState* _state;
    // What the frame the view holds was laid out from; none before the first.
    std::optional<tonvik::mac::TargetRowsLayoutInputs>* _laidOutFrom;
    NSTrackingArea* _trackingArea;
}

// A nil owner: the view refreshes only itself after a change.
- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel
                        owner:(id<TonvikTargetRowsOwner>)owner;
- (void)refreshFromPanel;
- (void)refreshReadOnly;
- (void)refreshAfterDomainMutation;
- (void)cancelActiveGesture;

- (NSArray*)controls;
- (NSArray*)semanticRows;
- (const tonvik::mac::TargetRowsViewState&)state;
// The identifier of the focused row control, or nil.
- (NSString*)focusedTargetRowControlIdentifier;
@end
