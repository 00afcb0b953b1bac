#pragma once

// The confirmation flash's overlay window: it never takes key or main status.

#import "mac/TonvikAppKit.h"

@interface TonvikFlashWindow : NSPanel
@end
