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
