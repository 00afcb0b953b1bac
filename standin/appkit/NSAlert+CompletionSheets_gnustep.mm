#import "standin/appkit/NSAlert+CompletionSheets.h"

// Newer GNUstep (gui 0.32) has a block sheet of its own; this one replaces it on purpose, so
// that an alert answers a queued TonvikAnswerScript answer there as well.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wobjc-protocol-method-implementation"
@implementation NSAlert (CompletionSheets)

- (void)beginSheetModalForWindow:(NSWindow*)window
               completionHandler:(void (^)(NSModalResponse response))handler {
    (void)window;
    const NSModalResponse response = [self runModal];
    if (handler != nil) {
        handler(response);
    }
}

@end
#pragma clang diagnostic pop
