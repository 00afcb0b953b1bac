#import "tests/support/display/ModalSteps.h"

#include <gtest/gtest.h>

#include <utility>

// Holds the steps and runs one each time the modal loop's timer fires while the loop's window
// shows; after the last, aborts the loop when it still runs.
@interface TonvikModalSteps : NSObject {
  @public
    std::vector<std::function<void()>> _steps;
    std::size_t _next;
    double _pause;
    int _waits;
}
- (void)step;
@end

@implementation TonvikModalSteps

// A modal loop sees that it was stopped only once an event arrives: a step that may stop it
// sends one, or the loop waits for the next event of the window server, which may never come.
+ (void)wakeModalLoop {
    [NSApp postEvent:[NSEvent otherEventWithType:NSApplicationDefined
                                        location:NSZeroPoint
                                   modifierFlags:0
                                       timestamp:0
                                    windowNumber:0
                                         context:nil
                                         subtype:0
                                           data1:0
                                           data2:0]
             atStart:NO];
}

- (void)schedule {
    [self performSelector:@selector(step)
               withObject:nil
               afterDelay:_pause
                  inModes:[NSArray arrayWithObject:NSModalPanelRunLoopMode]];
}

- (void)step {
    // A step answers a modal window on the screen: it waits for the loop's window to show, for
    // a few seconds at most.
    NSWindow* modal = [NSApp modalWindow];
    if (_next < _steps.size() && (modal == nil || ![modal isVisible]) && _waits < 250) {
        ++_waits;
        [self performSelector:@selector(step)
                   withObject:nil
                   afterDelay:0.02
                      inModes:[NSArray arrayWithObject:NSModalPanelRunLoopMode]];
        return;
    }
    _waits = 0;
    if (_next < _steps.size()) {
        _steps[_next++]();
        [self schedule];
        [TonvikModalSteps wakeModalLoop];
    } else if (modal != nil) {
        // Asked again until the loop has ended: a loop busy with its own set-up can miss one.
        [self schedule];
        [NSApp abortModal];
        [TonvikModalSteps wakeModalLoop];
    }
}

@end

namespace tonvik::mac::test {

void runWithModalSteps(const std::function<void()>& open, std::vector<std::function<void()>> steps,
                       double pause) {
    TonvikModalSteps* runner = [[TonvikModalSteps alloc] init];
    runner->_steps = std::move(steps);
    runner->_pause = pause;
    [runner schedule];
    open();
    [NSObject cancelPreviousPerformRequestsWithTarget:runner];
    EXPECT_EQ(runner->_next, runner->_steps.size()) << "the modal loop ended before every step ran";
    [runner release];
}

} // namespace tonvik::mac::test
