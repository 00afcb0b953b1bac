#pragma once

#import <AppKit/AppKit.h>

// The open panel as a sheet answers a queued TonvikAnswerScript open-panel answer instead of
// running, at once: OK with the scripted path (URL and URLs answer it) or Cancel; the panel's
// settings are recorded for the test. Without a queued answer the panel runs for real, as GNUstep
// runs sheets: modally over the window, and the block gets the answer.
@interface TonvikOpenPanelSettings : NSObject {
  @public
    BOOL _canChooseDirectories;
    BOOL _canChooseFiles;
    BOOL _allowsMultipleSelection;
    NSString* _prompt;
}
+ (instancetype)settingsOfPanel:(NSOpenPanel*)panel;
- (BOOL)canChooseDirectories;
- (BOOL)canChooseFiles;
- (BOOL)allowsMultipleSelection;
- (NSString*)prompt;
@end
