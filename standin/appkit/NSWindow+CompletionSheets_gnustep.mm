#import "standin/appkit/NSWindow+CompletionSheets.h"

#import "standin/appkit/TonvikAnswerScript.h"

#include <Block.h>

#include <map>

namespace {

using Completion = void (^)(NSModalResponse);

// The completion blocks of the sheets shown now, copied, by sheet address. Blocks are no
// objects of the objc runtime here: they are copied and released through the blocks runtime.
std::map<const void*, Completion>& completions() {
    static std::map<const void*, Completion> bySheet;
    return bySheet;
}

} // namespace

// Newer GNUstep (gui 0.32) has block sheets of its own, run as modal loops; these replace them
// on purpose, so that sheets attach without a loop as the views expect and answer a queued
// TonvikAnswerScript answer.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wobjc-protocol-method-implementation"
@implementation NSWindow (CompletionSheets)

- (void)beginSheet:(NSWindow*)sheet completionHandler:(void (^)(NSModalResponse response))handler {
    if (completions().contains(sheet)) {
        return; // shown already
    }
    NSModalResponse scripted = 0;
    if ([TonvikAnswerScript takeAnswerFor:[NSArray arrayWithObject:[sheet title]]
                                   answer:&scripted]) {
        if (handler != nil) {
            handler(scripted);
        }
        return;
    }
    completions()[sheet] = handler != nil ? Completion(Block_copy(handler)) : Completion(nil);
    [sheet retain];
    _attachedSheet = sheet;
    const NSRect owner = [self frame];
    const NSRect shown = [sheet frame];
    [sheet setFrameTopLeftPoint:NSMakePoint(NSMidX(owner) - shown.size.width / 2,
                                            NSMaxY([self contentRectForFrameRect:owner]))];
    [sheet makeKeyAndOrderFront:nil];
}

- (void)endSheet:(NSWindow*)sheet {
    [self endSheet:sheet returnCode:NSModalResponseStop];
}

- (void)endSheet:(NSWindow*)sheet returnCode:(NSModalResponse)code {
    const auto shown = completions().find(sheet);
    if (shown == completions().end()) {
        return;
    }
    const Completion completion = shown->second;
    completions().erase(shown);
    if (_attachedSheet == sheet) {
        _attachedSheet = nil;
    }
    [sheet orderOut:nil];
    if (completion != nil) {
        completion(code);
        Block_release(completion);
    }
    [sheet release];
}

@end
#pragma clang diagnostic pop
