#import "standin/appkit/TonvikAnswerScript.h"

namespace {

NSMutableArray* queuedAnswers() {
    static NSMutableArray* answers = [[NSMutableArray alloc] init];
    return answers;
}

NSMutableArray* records() {
    static NSMutableArray* texts = [[NSMutableArray alloc] init];
    return texts;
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

+ (void)reset {
    [queuedAnswers() removeAllObjects];
    [records() removeAllObjects];
}

@end

@implementation TonvikScriptedAlert

- (NSArray*)scriptTexts {
    NSMutableArray* texts = [NSMutableArray array];
    [texts addObject:[self messageText] != nil ? [self messageText] : @""];
    [texts addObject:[self informativeText] != nil ? [self informativeText] : @""];
    for (NSButton* button in [self buttons]) {
        [texts addObject:[button title]];
    }
    return texts;
}

// GNUstep makes an alert's panel only when the alert runs; callers that set up the window
// before (its appearance) get it made at once. Making it gives a button-less alert GNUstep's
// default "OK", which the alert takes back: it belongs to the run, as AppKit's does.
- (id)window {
    if ([super window] == nil) {
        const BOOL hadButtons = [[self buttons] count] > 0;
        [self performSelector:@selector(_setupPanel)];
        NSMutableArray* buttons = static_cast<NSMutableArray*>([self buttons]);
        if (!hadButtons && [buttons count] == 1 && [buttons isKindOfClass:[NSMutableArray class]]) {
            [[buttons lastObject] removeFromSuperview];
            [buttons removeLastObject];
        }
    }
    return [super window];
}

- (NSModalResponse)runModal {
    NSModalResponse answer = 0;
    if ([TonvikAnswerScript takeAnswerFor:[self scriptTexts] answer:&answer]) {
        return answer;
    }
    return [super runModal];
}

@end
