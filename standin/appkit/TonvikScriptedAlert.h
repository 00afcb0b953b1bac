#pragma once

#import <AppKit/AppKit.h>

// The alert class of the panel's alerts here. GNUstep's alert shows at most three buttons of its
// own making and drops what the caller set on the buttons it handed out (enabled state, tool tip,
// key equivalent); this one shows every button it handed out, as it was left: in a row when there
// are one or two, else one above the other in the order added, each as tall as its title's
// lines. A button answers 1000 plus its index; a button's key equivalent (Return, Esc) presses it
// while it is enabled. It answers from TonvikAnswerScript when the script holds an answer, and
// has its window from the start. An accessory view sits between the texts and the buttons, the
// panel widened to hold it.
@interface TonvikScriptedAlert : NSAlert {
    NSPanel* _alertPanel;
    NSMutableArray* _alertButtons;
    NSTextField* _alertMessage;
    NSTextField* _alertDetail;
    NSView* _alertAccessory;
}
- (NSArray*)scriptTexts;
// Lays out the texts, the accessory view and the buttons, as AppKit's alert does before it runs.
- (void)layout;
- (void)setAccessoryView:(NSView*)view;
- (NSView*)accessoryView;
@end
