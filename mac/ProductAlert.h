#pragma once

// The panel's alerts: every alert of the views is made here, in the dark form.

#import "mac/TonvikAppKit.h"

// A new autoreleased alert whose window uses the dark aqua appearance; callers set its texts
// and buttons and run it modally or as a sheet on the panel window.
NSAlert* productAlert();

// Run an alert with its controls linked for Tab and Shift-Tab in reading order, hidden and
// disabled ones skipped, as the panel and its sheets link theirs.
NSModalResponse runProductAlert(NSAlert* alert);
void beginProductAlertSheet(NSAlert* alert, NSWindow* window,
                            void (^handler)(NSModalResponse response));
