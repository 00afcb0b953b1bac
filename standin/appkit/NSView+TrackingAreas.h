#pragma once

#import <AppKit/AppKit.h>

// Tracking areas over GNUstep's tracking rectangles: an area added to a view reports its
// rectangle's mouse entering and leaving to the area's owner. GNUstep never asks a view to
// update its areas itself: a view that keeps areas in step with its bounds calls
// updateTrackingAreas when it moves to a window.
@interface NSView (TrackingAreas)
- (void)addTrackingArea:(NSTrackingArea*)area;
- (void)removeTrackingArea:(NSTrackingArea*)area;
- (NSArray*)trackingAreas;
- (void)updateTrackingAreas;
@end
