#pragma once

#import <AppKit/AppKit.h>

// The test seam of alerts and sheets: a test queues the answers the next alerts or sheets give,
// and each one that takes an answer records its texts (an alert's message, informative text and
// button titles; a sheet's title). Without a queued answer, alerts and sheets run for real.
@interface TonvikAnswerScript : NSObject
+ (void)answerNextWith:(NSModalResponse)response;
+ (BOOL)takeAnswerFor:(NSArray*)texts answer:(NSModalResponse*)answer;
+ (NSArray*)recordedTexts;
+ (void)reset;
@end

// The panel's alert class here, which answers from the script.
#import "standin/appkit/TonvikScriptedAlert.h"
