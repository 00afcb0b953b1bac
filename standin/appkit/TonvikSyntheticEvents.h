#pragma once

// Mouse events made as the window server would send them, for the display tests and the main
// job's run through the panel: a press at a point of a view, in its window.

#import <AppKit/AppKit.h>

// A mouse event of that type at the point (in the view's coordinates) of the view's window.
inline NSEvent* tonvikMouseEvent(NSEventType type, NSView* view, NSPoint inView) {
    return [NSEvent mouseEventWithType:type
                              location:[view convertPoint:inView toView:nil]
                         modifierFlags:0
                             timestamp:0
                          windowNumber:[[view window] windowNumber]
                               context:nil
                           eventNumber:0
                            clickCount:1
                              pressure:1];
}

// The same in the middle of the view.
inline NSEvent* tonvikMouseEvent(NSEventType type, NSView* view) {
    const NSRect bounds = [view bounds];
    return tonvikMouseEvent(type, view, NSMakePoint(NSMidX(bounds), NSMidY(bounds)));
}
