#pragma once

#import "mac/TonvikAppKit.h"

// The opaque background of the panel's sheets, in the panel's background colour.
@interface TonvikProductBackground : NSView
@end
