#import "mac/TonvikRollingHeader.h"

#import "mac/DrawListPainter.h"

#include "mac/logic/RollingHeaderScroll.h"

#include <chrono>

using namespace tonvik::mac;

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

@implementation TonvikRollingHeader

@synthesize highlighted = _highlighted;

- (instancetype)initWithFrame:(NSRect)frame {
    self = [super initWithFrame:frame];
    if (self != nil) {
        _scroll = new RollingHeaderScroll();
    }
    return self;
}

- (void)dealloc {
    [self stop];
    delete _scroll;
    [super dealloc];
}

- (NSView*)hitTest:(NSPoint)point {
    (void)point;
    return nil;
}

- (BOOL)canScrollNow {
    return [[self window] isVisible] && [NSApp isActive];
}

- (void)setAction:(NSString*)action animate:(BOOL)animate {
    _scroll->setCaption(utf8Text(action));
    const bool reduceMotion =
        [[NSWorkspace sharedWorkspace] accessibilityDisplayShouldReduceMotion];
    if (RollingHeaderScroll::mayScroll({.animate = animate == YES,
                                        .windowVisible = [[self window] isVisible] == YES,
                                        .applicationActive = [NSApp isActive] == YES,
                                        .reduceMotion = reduceMotion})) {
        if (_timer == nil) {
            _last = steadySeconds();
            _timer = [[NSTimer timerWithTimeInterval:1.0 / 60
                                              target:self
                                            selector:@selector(tick:)
                                            userInfo:nil
                                             repeats:YES] retain];
            [[NSRunLoop currentRunLoop] addTimer:_timer forMode:NSDefaultRunLoopMode];
        }
    } else {
        [self stop];
    }
    [self setNeedsDisplay:YES];
}

- (void)tick:(NSTimer*)timer {
    (void)timer;
    if (![self canScrollNow]) {
        [self stop];
        return;
    }
    const double now = steadySeconds();
    _scroll->advance(now - _last);
    _last = now;
    [self setNeedsDisplay:YES];
}

- (void)stop {
    [_timer invalidate];
    [_timer release];
    _timer = nil;
}

- (void)viewWillMoveToWindow:(NSWindow*)window {
    if (window == nil) {
        [self stop];
    }
    [super viewWillMoveToWindow:window];
}

- (BOOL)isScrolling {
    return _timer != nil;
}

- (double)distance {
    return _scroll->distance();
}

- (DrawList)drawList {
    DrawText caption{.text = _scroll->caption(),
                     .font = {.size = 118, .weight = DrawFontWeight::heavy, .italic = true},
                     .kerning = -5};
    NSDictionary* attributes =
        [NSDictionary dictionaryWithObjectsAndKeys:nsFont(caption.font), NSFontAttributeName,
                                                   [NSNumber numberWithDouble:caption.kerning],
                                                   NSKernAttributeName, nil];
    const NSSize size = [ns(caption.text) sizeWithAttributes:attributes];
    return _scroll->drawList(_timer != nil, drawRect([self bounds]), size.width, size.height,
                             _highlighted);
}

- (void)drawRect:(NSRect)dirtyRect {
    (void)dirtyRect;
    paintDrawList([self drawList]);
}

@end
