#pragma once

#import <AppKit/AppKit.h>

// Window sheets with a completion block, without a modal loop: the sheet is shown at the top of
// its window and attached to it (attachedSheet answers it) until endSheet: or
// endSheet:returnCode:, which order it out and call the block with the code. A sheet's texts
// answer a queued TonvikAnswerScript answer instead, at once.
@interface NSWindow (CompletionSheets)
- (void)beginSheet:(NSWindow*)sheet completionHandler:(void (^)(NSModalResponse response))handler;
- (void)endSheet:(NSWindow*)sheet;
- (void)endSheet:(NSWindow*)sheet returnCode:(NSModalResponse)code;
@end
