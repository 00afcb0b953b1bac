#import "standin/appkit/NSAlert+CompletionSheets.h"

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
