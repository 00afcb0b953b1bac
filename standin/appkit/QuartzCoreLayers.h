#pragma once

#import <AppKit/AppKit.h>

#import "standin/appkit/AppKitModernNames.h"

// The few layer types the vote flight uses. GNUstep has no QuartzCore: these keep every value
// they are given (geometry, path, colour, sublayers, animations by key) and draw nothing, so the
// flight is set up as on the Mac and is not painted here.

#ifndef TONVIK_GNUSTEP_HAS_CGPoint
typedef NSPoint CGPoint;
#endif

inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
    return NSMakePoint(x, y);
}

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return NSMakeRect(x, y, width, height);
}

typedef struct TonvikStandinPath* CGMutablePathRef;
typedef const struct TonvikStandinPath* CGPathRef;

CGMutablePathRef CGPathCreateMutable(void);
void CGPathAddRect(CGMutablePathRef path, const void* transform, CGRect rect);
void CGPathRelease(CGPathRef path);
// The rectangles added so far, in order.
NSArray* TonvikStandinPathRects(CGPathRef path);

@interface CALayer : NSObject {
    NSString* _name;
    NSRect _bounds;
    NSPoint _position;
    CGFloat _zPosition;
    CALayer* _superlayer; // not retained
    NSMutableArray* _sublayers;
    NSMutableDictionary* _animations;
}
+ (instancetype)layer;
@property(nonatomic, copy) NSString* name;
@property(nonatomic) CGRect bounds;
@property(nonatomic) CGPoint position;
@property(nonatomic) CGFloat zPosition;
- (CALayer*)superlayer;
- (NSArray*)sublayers;
- (void)addSublayer:(CALayer*)layer;
- (void)removeFromSuperlayer;
- (void)addAnimation:(id)animation forKey:(NSString*)key;
- (void)removeAnimationForKey:(NSString*)key;
- (id)animationForKey:(NSString*)key;
@end

@interface CAShapeLayer : CALayer {
    CGMutablePathRef _path;
    id _fillColor;
}
// The layer keeps its own copy of the path.
- (void)setPath:(CGPathRef)path;
- (CGPathRef)path;
- (void)setFillColor:(CGColorRef)color;
- (CGColorRef)fillColor;
@end

@interface CAKeyframeAnimation : NSObject {
    NSString* _keyPath;
    NSArray* _values;
    double _duration;
    BOOL _removedOnCompletion;
}
+ (instancetype)animationWithKeyPath:(NSString*)keyPath;
@property(nonatomic, copy) NSString* keyPath;
@property(nonatomic, copy) NSArray* values;
@property(nonatomic) double duration;
@property(nonatomic) BOOL removedOnCompletion;
@end

// A colour as the layers take it: here the colour object itself.
@interface NSColor (StandinCGColor)
- (CGColorRef)CGColor;
@end
