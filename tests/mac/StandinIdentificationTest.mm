// What the stand-in AppKit adds for the rows view: identifiers and accessibility values on
// views, kept apart per view and dropped when cleared, an sRGB retag keeping the samples, and
// vertical scrollers on the right as on macOS.

#import "mac/TonvikAppKit.h"

#include <gtest/gtest.h>

namespace {

TEST(StandinIdentification, EachViewKeepsItsOwnValuesUntilCleared) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSView* first = [[[NSView alloc] initWithFrame:NSZeroRect] autorelease];
    NSView* second = [[[NSView alloc] initWithFrame:NSZeroRect] autorelease];
    NSMutableString* text = [NSMutableString stringWithString:@"tonvik-target-row-hide|a"];
    [first setIdentifier:text];
    [text setString:@"changed"];
    [first setAccessibilityLabel:@"Hide Gain"];
    [first setAccessibilityRole:NSAccessibilityGroupRole];
    [first setAccessibilityElement:YES];
    EXPECT_TRUE([[first identifier] isEqualToString:@"tonvik-target-row-hide|a"]);
    EXPECT_TRUE([[first accessibilityLabel] isEqualToString:@"Hide Gain"]);
    EXPECT_TRUE([[first accessibilityRole] isEqualToString:NSAccessibilityGroupRole]);
    EXPECT_TRUE([first isAccessibilityElement]);
    EXPECT_EQ([second identifier], nil);
    EXPECT_FALSE([second isAccessibilityElement]);
    [first setIdentifier:nil];
    [first setAccessibilityLabel:nil];
    EXPECT_EQ([first identifier], nil);
    EXPECT_TRUE([[first accessibilityRole] isEqualToString:NSAccessibilityGroupRole]);
    [first setAccessibilityRole:nil];
    [first setAccessibilityElement:NO];
    [pool release];
}

TEST(StandinIdentification, RetaggingAnRgbBitmapAsSrgbKeepsItsSamples) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSBitmapImageRep* bitmap =
        [[[NSBitmapImageRep alloc] initWithBitmapDataPlanes:NULL
                                                 pixelsWide:1
                                                 pixelsHigh:1
                                              bitsPerSample:8
                                            samplesPerPixel:4
                                                   hasAlpha:YES
                                                   isPlanar:NO
                                             colorSpaceName:NSDeviceRGBColorSpace
                                                bytesPerRow:4
                                               bitsPerPixel:32] autorelease];
    const unsigned char sample[4] = {0x10, 0x20, 0x30, 0xff};
    memcpy([bitmap bitmapData], sample, 4);
    NSBitmapImageRep* tagged =
        [bitmap bitmapImageRepByRetaggingWithColorSpace:[NSColorSpace sRGBColorSpace]];
    ASSERT_NE(tagged, nil);
    EXPECT_NE(tagged, bitmap);
    EXPECT_EQ(memcmp([tagged bitmapData], sample, 4), 0);
    EXPECT_EQ([bitmap bitmapImageRepByRetaggingWithColorSpace:[NSColorSpace deviceGrayColorSpace]],
              nil);
    [pool release];
}

TEST(StandinIdentification, AScrollViewKeepsItsVerticalScrollerOnTheRight) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSScrollView* scroll =
        [[[NSScrollView alloc] initWithFrame:NSMakeRect(0, 0, 300, 200)] autorelease];
    [scroll setHasVerticalScroller:YES];
    [scroll
        setDocumentView:[[[NSView alloc] initWithFrame:NSMakeRect(0, 0, 280, 900)] autorelease]];
    [scroll tile];
    const NSRect scroller = [[scroll verticalScroller] frame];
    EXPECT_GT(NSMinX(scroller), 250);
    EXPECT_LT(NSMaxX([[scroll contentView] frame]), NSMinX(scroller) + 1);
    [pool release];
}

} // namespace
