#pragma once

// The confirmation timers: repeating, in the main run loop's common modes, so that they keep
// running during menu tracking, live resize and the modal loop of an alert.

#import "mac/TonvikAppKit.h"

// Held by the run loop (and holding its target) until it is invalidated.
NSTimer* scheduleCommonModesTimer(NSTimeInterval interval, id target, SEL selector);

// Observes, with that selector, the window resigning key and the application resigning active:
// the moments a confirmation on screen is no longer looked at.
void observeLossOfAttention(id observer, SEL selector, NSWindow* window);
