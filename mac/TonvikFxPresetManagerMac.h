#pragma once

// The FX Target Presets sheet: made per opening, applying what FxPresetSheetModel decides.
// The sheet's completion holds the object until the sheet ends.

#import "mac/TonvikAppKit.h"

#include "mac/logic/FxPresetSheetModel.h"

#include <optional>

namespace tonvik {
class ReaperProbePanel;
}

@class TonvikKeyViewLoop;
@class TonvikNativeButton;

@interface TonvikFxPresetManagerMac : NSObject <NSTextFieldDelegate> {
    tonvik::ReaperProbePanel* _panel; // the controller, which outlives the sheet
    NSWindow* _owner;                 // the panel window the sheet is attached to
    NSPanel* _sheet;
    NSPopUpButton* _instances;
    NSPopUpButton* _presets;
    NSTextField* _name;
    NSTextField* _nameLabel;
    NSTextField* _membersLabel;
    NSTextView* _members;
    NSTextView* _status;
    NSScrollView* _membersScroll;
    NSScrollView* _statusScroll;
    TonvikNativeButton* _closeButton;
    TonvikNativeButton* _refreshButton;
    NSMutableArray* _operations;
    NSMutableArray* _topControls; // the upper controls, placed in this order
    std::optional<tonvik::mac::FxPresetSheetModel> _model;
    TonvikKeyViewLoop* _keyViewLoop; // Tab's way through the shown controls
}

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel owner:(NSWindow*)owner;
- (void)show;
- (void)close:(id)sender;
- (void)refreshClicked:(id)sender;
- (void)selectionChanged:(id)sender;
- (void)controlTextDidChange:(NSNotification*)notification;
- (void)performOperation:(id)sender;
@end
