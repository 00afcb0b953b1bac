#import "standin/appkit/NSEvent+LocalMonitors.h"

#import "standin/appkit/ImplementationCast.h"

#include <objc/runtime.h>

// One installed monitor: its mask and its handler.
@interface TonvikLocalEventMonitor : NSObject {
  @public
    NSEventMask _mask;
    NSEvent* (^_handler)(NSEvent*);
}
@end

@implementation TonvikLocalEventMonitor
- (void)dealloc {
    Block_release(_handler);
    [super dealloc];
}
@end

namespace {

NSMutableArray* monitors() {
    static NSMutableArray* all = [[NSMutableArray alloc] init];
    return all;
}

IMP originalSendEvent = nullptr;

// The monitors in turn, the latest first; nil once one swallows the event.
NSEvent* offeredToMonitors(NSEvent* event) {
    NSArray* installed = [[monitors() copy] autorelease];
    for (TonvikLocalEventMonitor* monitor in [installed reverseObjectEnumerator]) {
        if (event == nil) {
            break;
        }
        if (![monitors() containsObject:monitor] ||
            (monitor->_mask & NSEventMaskFromType([event type])) == 0) {
            continue;
        }
        event = monitor->_handler(event);
    }
    return event;
}

void monitoredSendEvent(id application, SEL selector, NSEvent* event) {
    NSEvent* passed = [monitors() count] == 0 ? event : offeredToMonitors(event);
    if (passed != nil) {
        implementationAs<void (*)(id, SEL, NSEvent*)>(originalSendEvent)(application, selector,
                                                                         passed);
    }
}

void installSendEventHook() {
    if (originalSendEvent != nullptr) {
        return;
    }
    Method method = class_getInstanceMethod([NSApplication class], @selector(sendEvent:));
    originalSendEvent = method_setImplementation(method, asImplementation(monitoredSendEvent));
}

} // namespace

@implementation NSEvent (LocalMonitors)

+ (id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
                                   handler:(NSEvent* (^)(NSEvent*))handler {
    installSendEventHook();
    TonvikLocalEventMonitor* monitor = [[[TonvikLocalEventMonitor alloc] init] autorelease];
    monitor->_mask = mask;
    monitor->_handler = Block_copy(handler);
    [monitors() addObject:monitor];
    return monitor;
}

+ (void)removeMonitor:(id)monitor {
    [monitors() removeObjectIdenticalTo:monitor];
}

@end
