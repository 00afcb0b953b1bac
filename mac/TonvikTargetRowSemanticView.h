#pragma once

// One target row for accessibility: a group over the row's rectangle labelled with the row's
// accessibility text. Clicks pass through it to the rows view.

#import "mac/TonvikAppKit.h"

@interface TonvikTargetRowSemanticView : NSView
- (instancetype)initWithFrame:(NSRect)frame label:(NSString*)label;
@end
