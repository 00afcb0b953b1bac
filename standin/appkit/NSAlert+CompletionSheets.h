#pragma once

#import <AppKit/AppKit.h>

// An alert as a sheet with a completion block. GNUstep runs its sheets as modal loops, so the
// alert runs modally over the window and hands its answer to the block.
@interface NSAlert (CompletionSheets)
- (void)beginSheetModalForWindow:(NSWindow*)window
               completionHandler:(void (^)(NSModalResponse response))handler;
@end
