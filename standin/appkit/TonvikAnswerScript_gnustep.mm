#import "standin/appkit/TonvikAnswerScript.h"

#import "standin/appkit/NSOpenPanel+ScriptedAnswers.h"

namespace {

NSMutableArray* queuedAnswers() {
    static NSMutableArray* answers = [[NSMutableArray alloc] init];
    return answers;
}

NSMutableArray* records() {
    static NSMutableArray* texts = [[NSMutableArray alloc] init];
    return texts;
}

// An open panel's queued answer: a path, or NSNull for Cancel.
NSMutableArray* openPanelAnswers() {
    static NSMutableArray* answers = [[NSMutableArray alloc] init];
    return answers;
}

NSMutableArray* openPanelRecords() {
    static NSMutableArray* settings = [[NSMutableArray alloc] init];
    return settings;
}

NSView*& accessoryView() {
    static NSView* view = nil;
    return view;
}

} // namespace

@implementation TonvikAnswerScript

+ (void)answerNextWith:(NSModalResponse)response {
    [queuedAnswers() addObject:[NSNumber numberWithInteger:response]];
}

+ (BOOL)takeAnswerFor:(NSArray*)texts answer:(NSModalResponse*)answer {
    if ([queuedAnswers() count] == 0) {
        return NO;
    }
    *answer = [[queuedAnswers() objectAtIndex:0] integerValue];
    [queuedAnswers() removeObjectAtIndex:0];
    [records() addObject:texts];
    return YES;
}

+ (NSArray*)recordedTexts {
    return [[records() copy] autorelease];
}

+ (void)answerNextOpenPanelWithPath:(NSString*)path {
    [openPanelAnswers() addObject:[[path copy] autorelease]];
}

+ (void)answerNextOpenPanelWithCancel {
    [openPanelAnswers() addObject:[NSNull null]];
}

+ (BOOL)takeOpenPanelAnswerFor:(NSOpenPanel*)panel path:(NSString**)path {
    if ([openPanelAnswers() count] == 0) {
        return NO;
    }
    id answer = [openPanelAnswers() objectAtIndex:0];
    *path = answer == [NSNull null] ? nil : [[answer retain] autorelease];
    [openPanelAnswers() removeObjectAtIndex:0];
    [openPanelRecords() addObject:[TonvikOpenPanelSettings settingsOfPanel:panel]];
    return YES;
}

+ (NSArray*)recordedOpenPanels {
    return [[openPanelRecords() copy] autorelease];
}

+ (void)recordAccessoryView:(NSView*)view {
    [view retain];
    [accessoryView() release];
    accessoryView() = view;
}

+ (NSView*)lastAccessoryView {
    return accessoryView();
}

+ (void)reset {
    [queuedAnswers() removeAllObjects];
    [records() removeAllObjects];
    [openPanelAnswers() removeAllObjects];
    [openPanelRecords() removeAllObjects];
    [self recordAccessoryView:nil];
}

@end
