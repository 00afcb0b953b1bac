#pragma once

#import <AppKit/AppKit.h>

// Local event monitors. GNUstep has none: here the application's sendEvent: offers each event
// of a monitored type to the monitors, the latest first, before it dispatches it; a monitor that
// answers nil swallows the event, another event takes its place.
@interface NSEvent (LocalMonitors)
+ (id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
                                   handler:(NSEvent* (^)(NSEvent*))handler;
+ (void)removeMonitor:(id)monitor;
@end
