#import "mac/CommonModesTimer.h"

NSTimer* scheduleCommonModesTimer(NSTimeInterval interval, id target, SEL selector) {
    NSTimer* timer = [NSTimer timerWithTimeInterval:interval
                                             target:target
                                           selector:selector
                                           userInfo:nil
                                            repeats:YES];
    [[NSRunLoop mainRunLoop] addTimer:timer forMode:NSRunLoopCommonModes];
    return timer;
}

void observeLossOfAttention(id observer, SEL selector, NSWindow* window) {
    NSNotificationCenter* centre = [NSNotificationCenter defaultCenter];
    [centre addObserver:observer
               selector:selector
                   name:NSWindowDidResignKeyNotification
                 object:window];
    [centre addObserver:observer
               selector:selector
                   name:NSApplicationDidResignActiveNotification
                 object:NSApp];
}
