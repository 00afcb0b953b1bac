#import "standin/appkit/QuartzCoreLayers.h"

struct TonvikStandinPath {
    NSMutableArray* rects;
};

CGMutablePathRef CGPathCreateMutable(void) {
    return new TonvikStandinPath{[[NSMutableArray alloc] init]};
}

void CGPathAddRect(CGMutablePathRef path, const void* transform, CGRect rect) {
    (void)transform;
    [path->rects addObject:[NSValue valueWithRect:rect]];
}

void CGPathRelease(CGPathRef path) {
    if (path != nullptr) {
        [path->rects release];
        delete path;
    }
}

NSArray* TonvikStandinPathRects(CGPathRef path) {
    return path != nullptr ? [[path->rects copy] autorelease] : [NSArray array];
}

@implementation CALayer

@synthesize name = _name;
@synthesize bounds = _bounds;
@synthesize position = _position;
@synthesize zPosition = _zPosition;

+ (instancetype)layer {
    return [[[self alloc] init] autorelease];
}

- (instancetype)init {
    self = [super init];
    if (self != nil) {
        _sublayers = [[NSMutableArray alloc] init];
        _animations = [[NSMutableDictionary alloc] init];
    }
    return self;
}

- (void)dealloc {
    for (CALayer* layer in _sublayers) {
        layer->_superlayer = nil;
    }
    [_sublayers release];
    [_animations release];
    [_name release];
    [super dealloc];
}

- (CALayer*)superlayer {
    return _superlayer;
}

- (NSArray*)sublayers {
    return [[_sublayers copy] autorelease];
}

- (void)addSublayer:(CALayer*)layer {
    [[layer retain] autorelease];
    [layer removeFromSuperlayer];
    [_sublayers addObject:layer];
    layer->_superlayer = self;
}

- (void)removeFromSuperlayer {
    CALayer* superlayer = _superlayer;
    if (superlayer == nil) {
        return; // a layer of no layer: nothing to leave
    }
    _superlayer = nil;
    if (superlayer != nil) { // a layer of no superlayer has nothing to leave
        [superlayer->_sublayers removeObjectIdenticalTo:self];
    }
}

- (void)addAnimation:(id)animation forKey:(NSString*)key {
    [_animations setObject:[[animation copy] autorelease] forKey:key];
}

- (void)removeAnimationForKey:(NSString*)key {
    [_animations removeObjectForKey:key];
}

- (id)animationForKey:(NSString*)key {
    return [_animations objectForKey:key];
}

@end

@implementation CAShapeLayer

- (void)dealloc {
    CGPathRelease(_path);
    [_fillColor release];
    [super dealloc];
}

- (void)setPath:(CGPathRef)path {
    CGPathRelease(_path);
    _path = nullptr;
    if (path != nullptr) {
        _path = CGPathCreateMutable();
        [_path->rects addObjectsFromArray:path->rects];
    }
}

- (CGPathRef)path {
    return _path;
}

- (void)setFillColor:(CGColorRef)color {
    id colour = reinterpret_cast<id>(color);
    [colour retain];
    [_fillColor release];
    _fillColor = colour;
}

- (CGColorRef)fillColor {
    return reinterpret_cast<CGColorRef>(_fillColor);
}

@end

@implementation CAKeyframeAnimation

@synthesize keyPath = _keyPath;
@synthesize values = _values;
@synthesize duration = _duration;
@synthesize removedOnCompletion = _removedOnCompletion;

+ (instancetype)animationWithKeyPath:(NSString*)keyPath {
    CAKeyframeAnimation* animation = [[[self alloc] init] autorelease];
    [animation setKeyPath:keyPath];
    return animation;
}

- (instancetype)init {
    self = [super init];
    if (self != nil) {
        _removedOnCompletion = YES;
    }
    return self;
}

- (id)copyWithZone:(NSZone*)zone {
    CAKeyframeAnimation* copy = [[[self class] allocWithZone:zone] init];
    [copy setKeyPath:_keyPath];
    [copy setValues:_values];
    [copy setDuration:_duration];
    [copy setRemovedOnCompletion:_removedOnCompletion];
    return copy;
}

- (void)dealloc {
    [_keyPath release];
    [_values release];
    [super dealloc];
}

@end

@implementation NSColor (StandinCGColor)

- (CGColorRef)CGColor {
    return reinterpret_cast<CGColorRef>(self);
}

@end
