#pragma once

// The project target browser popover of the main view: opened by "Add targets", one button per
// visible item of the panel's browser model, rebuilt only when the list's fingerprint changes.

#import "mac/TonvikProbeView.h"

@interface TonvikProbeView (TargetBrowser)
- (void)openTargetBrowser:(id)sender;
- (void)rebuildTargetBrowser;
// The fingerprint of the panel's current visible items.
- (NSString*)targetBrowserFingerprint;
- (void)targetBrowserSearchChanged:(id)sender;
- (void)targetBrowserItemChanged:(id)sender;
@end
