#pragma once

// What the decision strip asks of the view that holds it: the vote flight and the refresh of
// the whole product surface.

#import "mac/TonvikAppKit.h"

@protocol TonvikListenDecisionHost <NSObject>
- (void)stopVoteFlight;
// From that point in the host's coordinates into the candidate pool.
- (void)showVoteFlightFrom:(NSPoint)point;
- (void)refreshFromPanel;
@end
