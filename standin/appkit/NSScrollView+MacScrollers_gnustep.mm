#import "standin/appkit/NSScrollView+MacScrollers.h"

@implementation NSScrollView (MacScrollers)

+ (void)load {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [[NSUserDefaults standardUserDefaults]
        registerDefaults:[NSDictionary dictionaryWithObject:@"NSMacintoshInterfaceStyle"
                                                     forKey:@"NSScrollViewInterfaceStyle"]];
    [pool release];
}

@end
