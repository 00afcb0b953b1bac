#import "standin/appkit/NSOpenPanel+ScriptedAnswers.h"

#import "standin/appkit/ImplementationCast.h"

#import "standin/appkit/TonvikAnswerScript.h"

#include <objc/runtime.h>

#include <map>

namespace {

using SheetCall = void (*)(id, SEL, NSWindow*, GSSavePanelCompletionHandler);
using UrlCall = NSURL* (*)(id, SEL);
using UrlsCall = NSArray* (*)(id, SEL);

SheetCall originalSheet = nullptr;
UrlCall originalURL = nullptr;
UrlsCall originalURLs = nullptr;

// The path each panel was answered with, by panel address; GNUstep hands out one shared panel,
// so a panel forgets its answer when it is shown again.
std::map<const void*, NSString*>& answeredPaths() {
    static std::map<const void*, NSString*> byPanel;
    return byPanel;
}

void forgetAnswer(id panel) {
    const auto answered = answeredPaths().find(panel);
    if (answered != answeredPaths().end()) {
        [answered->second release];
        answeredPaths().erase(answered);
    }
}

void sheetFromScript(id self, SEL command, NSWindow* window, GSSavePanelCompletionHandler handler) {
    forgetAnswer(self);
    NSString* path = nil;
    if (![TonvikAnswerScript takeOpenPanelAnswerFor:self path:&path]) {
        originalSheet(self, command, window, handler);
        return;
    }
    if (path != nil) {
        answeredPaths()[self] = [path copy];
    }
    if (handler != nil) {
        handler(path != nil ? NSModalResponseOK : NSModalResponseCancel);
    }
}

NSURL* urlFromScript(id self, SEL command) {
    const auto answered = answeredPaths().find(self);
    return answered != answeredPaths().end() ? [NSURL fileURLWithPath:answered->second]
                                             : originalURL(self, command);
}

NSArray* urlsFromScript(id self, SEL command) {
    const auto answered = answeredPaths().find(self);
    return answered != answeredPaths().end()
               ? [NSArray arrayWithObject:[NSURL fileURLWithPath:answered->second]]
               : originalURLs(self, command);
}

// Puts the replacement on NSOpenPanel itself (where the method may be NSSavePanel's) and answers
// the implementation it had.
IMP replaceOnOpenPanel(SEL selector, IMP replacement) {
    Method method = class_getInstanceMethod([NSOpenPanel class], selector);
    const IMP original = method_getImplementation(method);
    class_replaceMethod([NSOpenPanel class], selector, replacement, method_getTypeEncoding(method));
    return original;
}

} // namespace

@implementation TonvikOpenPanelSettings

+ (instancetype)settingsOfPanel:(NSOpenPanel*)panel {
    TonvikOpenPanelSettings* settings = [[[self alloc] init] autorelease];
    settings->_canChooseDirectories = [panel canChooseDirectories];
    settings->_canChooseFiles = [panel canChooseFiles];
    settings->_allowsMultipleSelection = [panel allowsMultipleSelection];
    settings->_prompt = [[panel prompt] copy];
    return settings;
}

- (void)dealloc {
    [_prompt release];
    [super dealloc];
}

- (BOOL)canChooseDirectories {
    return _canChooseDirectories;
}

- (BOOL)canChooseFiles {
    return _canChooseFiles;
}

- (BOOL)allowsMultipleSelection {
    return _allowsMultipleSelection;
}

- (NSString*)prompt {
    return _prompt;
}

// The script's answers reach the panel from the start (the script links this file in).
+ (void)load {
    originalSheet = implementationAs<SheetCall>(replaceOnOpenPanel(
        @selector(beginSheetModalForWindow:completionHandler:), asImplementation(sheetFromScript)));
    originalURL = implementationAs<UrlCall>(
        replaceOnOpenPanel(@selector(URL), asImplementation(urlFromScript)));
    originalURLs = implementationAs<UrlsCall>(
        replaceOnOpenPanel(@selector(URLs), asImplementation(urlsFromScript)));
}

@end
