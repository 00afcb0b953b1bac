#pragma once

// The setup application's delegate: the one window with its three screens, built from the
// flow's items, each with its Tab loop through its controls and its Return and Escape buttons,
// and the sheets that show an action's outcome. Every action runs on the main
// thread; the flow decides, this object only shows.

#import "installer/setup/SetupAppKit.h"
#import "installer/setup/SetupWindow.h"

#include "installer/SetupFlow.h"

#include <optional>

@interface SetupDelegate : NSObject <NSApplicationDelegate> {
    SetupWindow* _window;                   // none until launch has finished
    NSStackView* _stack;                    // the current screen, top to bottom; none until launch
    NSTextField* _destination;              // the resource folder, kept across screens
    NSButton* _consent;                     // "I accept the License Agreement."
    NSButton* _removeNorm;                  // "Also remove Tonvik Norm Gain"
    NSTextField* _status;                   // the consent hint
    std::optional<tonvik::SetupFlow> _flow; // the screen, the mode and what each action does
    NSMenu* _menu;                          // the main menu built at launch
    NSMutableArray* _keyViews; // the screen's controls and labels in Tab order, while shown
}

- (id)initWithServices:(tonvik::SetupServices)services;

- (SetupWindow*)window;
- (NSStackView*)stack;
- (NSTextField*)destination;
- (NSButton*)consent;
- (NSButton*)removeNorm;
- (NSTextField*)status;
- (const tonvik::SetupFlow&)flow;

// The actions of the window's buttons and menu items.
- (void)continueSetup:(id)sender;
- (void)selectRemoval:(id)sender;
- (void)browse:(id)sender;
- (void)performInstallation:(id)sender;
- (void)agreement:(id)sender;
- (void)privacy:(id)sender;
- (void)thirdParty:(id)sender;
- (void)close:(id)sender;

@end

// The sheets on the window, each modal to it.
@interface SetupDelegate (Sheets)
// "Tonvik setup could not continue" with the error's text verbatim, and "OK".
- (void)showError:(NSString*)error;
// The notice's title, "Close", and the verified text in a scrolling, selectable text view.
- (void)showNotice:(NSString*)title text:(NSString*)text;
// The folder chooser: a confirmed folder replaces the destination's text.
- (void)chooseFolder;
@end
