#pragma once

#import <AppKit/AppKit.h>

// A stack of views, one below the other or side by side. GNUstep has no layout anchors, and
// before gui 0.30 no stack view; its own since then lays views out through layout constraints
// alone and knows no fitting size. So on every GNUstep the views' NSStackView is this one, by a
// name of its own, and the stack lays its arranged views out itself, top down (it is flipped),
// inside its edge insets, spaced by `spacing`:
// - each view at its fitting size: a control at its cell's size, a nested stack at its fitting
//   size, any other view at its frame's size; a view's frame width as set is its least width;
// - in a vertical stack a wrapping label (a text field that cannot be edited and whose cell
//   wraps) is as wide as the stack less 56 points, as tall as its text needs at that width;
// - across the stack the views follow `alignment`: leading (left) aligned, trailing, or centred
//   (top, bottom or centred in a horizontal stack).
// It lays out again when its frame, its arranged views or its settings change, and before it
// draws (a label's text may have changed). A view removed from its superview leaves the
// arranged views too.
@interface TonvikStackView : NSView {
    NSMutableArray* _arrangedSubviews;
    NSUserInterfaceLayoutOrientation _orientation;
    NSLayoutAttribute _alignment;
    CGFloat _spacing;
    NSEdgeInsets _edgeInsets;
    BOOL _layingOut;
}
+ (instancetype)stackViewWithViews:(NSArray*)views;

- (NSUserInterfaceLayoutOrientation)orientation;
- (void)setOrientation:(NSUserInterfaceLayoutOrientation)orientation;
- (NSLayoutAttribute)alignment;
- (void)setAlignment:(NSLayoutAttribute)alignment;
- (CGFloat)spacing;
- (void)setSpacing:(CGFloat)spacing;
- (NSEdgeInsets)edgeInsets;
- (void)setEdgeInsets:(NSEdgeInsets)edgeInsets;

- (NSArray*)arrangedSubviews;
- (void)addArrangedSubview:(NSView*)view;
- (void)insertArrangedSubview:(NSView*)view atIndex:(NSInteger)index;
// Leaves the view a subview, as AppKit's does; removeFromSuperview takes it out of both.
- (void)removeArrangedSubview:(NSView*)view;

// The size the arranged views need, insets included.
- (NSSize)fittingSize;
// Lays the arranged views out now.
- (void)layoutArrangedSubviews;
@end

#define NSStackView TonvikStackView
