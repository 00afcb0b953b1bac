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
}
- (void)step;
@end

@implementation TonvikModalSteps

- (void)schedule {
    [self performSelector:@selector(step)
               withObject:nil
               afterDelay:_pause
                  inModes:[NSArray arrayWithObject:NSModalPanelRunLoopMode]];
}

- (void)step {
    // A step answers a modal window on the screen: until the loop's window shows, it waits.
    NSWindow* modal = [NSApp modalWindow];
    if (_next < _steps.size() && (modal == nil || ![modal isVisible])) {
        [self performSelector:@selector(step)
                   withObject:nil
                   afterDelay:0.02
                      inModes:[NSArray arrayWithObject:NSModalPanelRunLoopMode]];
        return;
    }
    if (_next < _steps.size()) {
        _steps[_next++]();
        [self schedule];
    } else if ([NSApp modalWindow] != nil) {
        [NSApp abortModal];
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
