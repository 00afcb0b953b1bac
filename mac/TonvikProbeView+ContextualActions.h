#pragma once

// The contextual actions sheet of the main view: the commands that fit the run's present
// situation, built from the panel's presentation and dispatched back to it.

#import "mac/TonvikProbeView.h"

@interface TonvikProbeView (ContextualActions)
- (void)openContextualActions:(id)sender;
- (void)showContextualActionsSheet;
- (void)finishCompletionSheet;
@end
