#pragma once

#import <AppKit/AppKit.h>

// The test seam of alerts and sheets: a test queues the answers the next alerts or sheets give,
// and each one that takes an answer records its texts (an alert's message, informative text and
// button titles; a sheet's title). Without a queued answer, alerts and sheets run for real.
// Open panels take theirs from a queue of their own: OK with a path, or Cancel; each records its
// settings (TonvikOpenPanelSettings). An alert that answers records its accessory view.
@interface TonvikAnswerScript : NSObject
+ (void)answerNextWith:(NSModalResponse)response;
+ (BOOL)takeAnswerFor:(NSArray*)texts answer:(NSModalResponse*)answer;
+ (NSArray*)recordedTexts;

+ (void)answerNextOpenPanelWithPath:(NSString*)path;
+ (void)answerNextOpenPanelWithCancel;
// NO when no answer is queued; else *path is the path, or nil for Cancel, and the panel's
// settings are recorded.
+ (BOOL)takeOpenPanelAnswerFor:(NSOpenPanel*)panel path:(NSString**)path;
+ (NSArray*)recordedOpenPanels;

// The accessory view of the last alert that ran or answered (nil when it had none).
+ (void)recordAccessoryView:(NSView*)view;
+ (NSView*)lastAccessoryView;

+ (void)reset;
@end

// The panel's alert class here, which answers from the script.
#import "standin/appkit/TonvikScriptedAlert.h"
