// The stand-in stack view in a real window, laid out as the setup window's screens use it: a
// vertical stack of wrapping labels, a row of a field and a button, and check boxes.

#import "tests/support/display/DisplayFixture.h"

#include <gtest/gtest.h>

namespace tonvik::mac::test {
namespace {

NSString* const kLongText =
    @"Installs Tonvik, Norm Gain and the supplied factory preset. Existing package files are "
    @"backed up before replacement. An older Tonvik probe extension is backed up and removed "
    @"to prevent loading two copies.";

class StackViewDisplayTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        window_ = openWindow(NSMakeSize(640, 440));
        stack_ = [[[NSStackView alloc] initWithFrame:[[window_ contentView] bounds]] autorelease];
        [stack_ setOrientation:NSUserInterfaceLayoutOrientationVertical];
        [stack_ setAlignment:NSLayoutAttributeLeading];
        [stack_ setSpacing:16];
        [stack_ setEdgeInsets:NSEdgeInsetsMake(28, 28, 28, 28)];
        [stack_ setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
        [[window_ contentView] addSubview:stack_];
    }

    NSTextField* label(NSString* text, NSFont* font) {
        NSTextField* label = [NSTextField wrappingLabelWithString:text];
        [label setFont:font];
        [stack_ addArrangedSubview:label];
        return label;
    }

    NSWindow* window_ = nil;
    NSStackView* stack_ = nil;
};

TEST_F(StackViewDisplayTest, AScreenStacksTopDownWithLabelsAsWideAsTheStackLessTheirMargin) {
    NSTextField* heading = label(@"Choose your REAPER folder", [NSFont boldSystemFontOfSize:22]);
    NSTextField* text = label(kLongText, [NSFont systemFontOfSize:13]);
    NSTextField* field =
        [NSTextField textFieldWithString:@"/home/user/Library/Application Support/REAPER"];
    [field setFrameSize:NSMakeSize(440, [field frame].size.height)];
    NSButton* browse = [NSButton buttonWithTitle:@"Browse\u2026" target:nil action:NULL];
    NSStackView* row =
        [NSStackView stackViewWithViews:[NSArray arrayWithObjects:field, browse, nil]];
    [stack_ addArrangedSubview:row];
    NSButton* box = [NSButton checkboxWithTitle:@"Also remove Tonvik Norm Gain"
                                         target:nil
                                         action:NULL];
    [stack_ addArrangedSubview:box];
    NSTextField* status = label(@"", [NSFont systemFontOfSize:13]);

    EXPECT_TRUE([stack_ isFlipped]);
    EXPECT_EQ([[stack_ arrangedSubviews] count], 5u);
    EXPECT_TRUE(NSEqualPoints([heading frame].origin, NSMakePoint(28, 28)));
    EXPECT_EQ([heading frame].size.width, 640 - 56);
    EXPECT_EQ([text frame].size.width, 640 - 56);
    const CGFloat line = [[text font] defaultLineHeightForFont];
    EXPECT_GE([text frame].size.height, 2 * line) << "the long text wraps onto more lines";
    EXPECT_LT([text frame].size.height, 5 * line);
    EXPECT_GT([heading frame].size.height, line) << "the heading's font is larger";
    // Each view starts the spacing below the one before, at the leading inset.
    NSArray* views = [stack_ arrangedSubviews];
    for (NSUInteger index = 1; index < [views count]; ++index) {
        const NSRect above = [[views objectAtIndex:index - 1] frame];
        const NSRect frame = [[views objectAtIndex:index] frame];
        EXPECT_EQ(NSMinY(frame), NSMaxY(above) + 16) << index;
        EXPECT_EQ(NSMinX(frame), 28) << index;
    }
    // The row: the field keeps the width it was given, the button follows at its own width.
    EXPECT_EQ([field frame].size.width, 440);
    EXPECT_EQ(NSMinX([browse frame]), 440 + [row spacing]);
    EXPECT_EQ([browse frame].size.width, [[browse cell] cellSize].width);
    EXPECT_EQ([row frame].size.width, NSMaxX([browse frame]));
    EXPECT_GE([row frame].size.height,
              std::max([field frame].size.height, [browse frame].size.height));
    EXPECT_GT([status frame].size.height, 0) << "an empty label keeps its line";
    EXPECT_EQ([stack_ fittingSize].height, NSMaxY([status frame]) + 28);
    EXPECT_LT([stack_ fittingSize].height, 440) << "the screen fits the window";
    screenshot([window_ contentView]);
}

// A label's text changed after the layout shows whole at the next drawing; a narrower stack
// wraps its labels onto more lines and moves what follows down.
TEST_F(StackViewDisplayTest, TheStackLaysOutAgainForANewTextAndANewWidth) {
    NSTextField* status = label(@"", [NSFont systemFontOfSize:13]);
    NSButton* button = [NSButton buttonWithTitle:@"Continue" target:nil action:NULL];
    [stack_ addArrangedSubview:button];
    const CGFloat emptyBottom = NSMaxY([status frame]);
    [status setStringValue:[NSString stringWithFormat:@"%@ %@", kLongText, kLongText]];
    [window_ display];
    EXPECT_GT(NSMaxY([status frame]), emptyBottom + 2 * [[status font] defaultLineHeightForFont]);
    EXPECT_EQ(NSMinY([button frame]), NSMaxY([status frame]) + 16);
    const CGFloat wide = [status frame].size.height;

    [window_ setContentSize:NSMakeSize(400, 440)];
    EXPECT_EQ([status frame].size.width, 400 - 56);
    EXPECT_GT([status frame].size.height, wide);
    EXPECT_EQ(NSMinY([button frame]), NSMaxY([status frame]) + 16);
    screenshot([window_ contentView]);
}

// A view added to a row widens the row in the stack holding it, and a taller one moves what
// follows down.
TEST_F(StackViewDisplayTest, ARowGrowsInItsStackWhenAViewJoinsIt) {
    NSStackView* row = [NSStackView
        stackViewWithViews:[NSArray arrayWithObject:[NSButton buttonWithTitle:@"License Agreement"
                                                                       target:nil
                                                                       action:NULL]]];
    [stack_ addArrangedSubview:row];
    NSButton* below = [NSButton buttonWithTitle:@"Continue" target:nil action:NULL];
    [stack_ addArrangedSubview:below];
    const CGFloat narrow = [row frame].size.width;
    NSView* tall = [[[NSView alloc] initWithFrame:NSMakeRect(0, 0, 120, 60)] autorelease];
    [row addArrangedSubview:tall];
    EXPECT_EQ([row frame].size.width, narrow + [row spacing] + 120);
    EXPECT_EQ([row frame].size.height, 60);
    EXPECT_EQ(NSMinY([below frame]), NSMaxY([row frame]) + 16);
}

// Clearing a screen takes each view out of its superview: the stack is empty and the next screen
// starts at the top again. removeArrangedSubview: alone leaves the view a subview, as AppKit's.
TEST_F(StackViewDisplayTest, AViewTakenFromItsSuperviewLeavesTheStack) {
    NSTextField* first = label(@"Install Tonvik 0.99", [NSFont boldSystemFontOfSize:22]);
    label(kLongText, [NSFont systemFontOfSize:13]);
    NSButton* button = [NSButton buttonWithTitle:@"Continue" target:nil action:NULL];
    [stack_ addArrangedSubview:button];
    [stack_ removeArrangedSubview:first];
    EXPECT_EQ([[stack_ arrangedSubviews] count], 2u);
    EXPECT_EQ([first superview], stack_);
    EXPECT_EQ(NSMinY([[[stack_ arrangedSubviews] objectAtIndex:0] frame]), 28)
        << "the rest moved up";

    for (NSView* view in [[[stack_ subviews] copy] autorelease]) {
        [view removeFromSuperview];
    }
    EXPECT_EQ([[stack_ arrangedSubviews] count], 0u);
    EXPECT_EQ([[stack_ subviews] count], 0u);
    NSTextField* next = label(@"Tonvik installed", [NSFont boldSystemFontOfSize:22]);
    [stack_ insertArrangedSubview:button atIndex:0];
    EXPECT_EQ([[stack_ arrangedSubviews] objectAtIndex:0], button);
    EXPECT_EQ(NSMinY([button frame]), 28);
    EXPECT_EQ(NSMinY([next frame]), NSMaxY([button frame]) + 16);
}

// Across a vertical stack the views follow the alignment, within the insets.
TEST_F(StackViewDisplayTest, TheAlignmentPlacesViewsAcrossTheStack) {
    NSButton* button = [NSButton buttonWithTitle:@"Close" target:nil action:NULL];
    [stack_ addArrangedSubview:button];
    const CGFloat width = [button frame].size.width;
    const struct {
        NSLayoutAttribute alignment;
        CGFloat x;
    } cases[] = {
        {NSLayoutAttributeLeading, 28},
        {NSLayoutAttributeTrailing, 640 - 28 - width},
        {NSLayoutAttributeCenterX, std::floor(28 + (640 - 56 - width) / 2)},
    };
    for (const auto& c : cases) {
        [stack_ setAlignment:c.alignment];
        EXPECT_EQ(NSMinX([button frame]), c.x) << c.alignment;
    }
}

TEST(StandinControls, TheReadyMadeControlsAreWhatAppKitHandsOut) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSObject* target = [[[NSObject alloc] init] autorelease];
    NSButton* push = [NSButton buttonWithTitle:@"Install"
                                        target:target
                                        action:@selector(description)];
    NSButton* box = [NSButton checkboxWithTitle:@"I accept the License Agreement."
                                         target:target
                                         action:NULL];
    EXPECT_TRUE([[push title] isEqualToString:@"Install"]);
    EXPECT_EQ([push bezelStyle], NSBezelStyleRounded);
    EXPECT_EQ([push target], target);
    EXPECT_EQ([push action], @selector(description));
    EXPECT_GE([push frame].size.width, [[push cell] cellSize].width);
    EXPECT_EQ([box state], NSOffState);
    [box performClick:nil];
    EXPECT_EQ([box state], NSOnState) << "a check box toggles";

    NSTextField* label = [NSTextField labelWithString:@"Tonvik"];
    NSTextField* wrapping = [NSTextField wrappingLabelWithString:@"Tonvik"];
    NSTextField* field = [NSTextField textFieldWithString:@"~/REAPER"];
    EXPECT_FALSE([label isEditable] || [label isSelectable] || [[label cell] wraps]);
    EXPECT_FALSE([wrapping isEditable]);
    EXPECT_TRUE([wrapping isSelectable] && [[wrapping cell] wraps]);
    EXPECT_TRUE([field isEditable] && [field isBezeled]);
    EXPECT_TRUE([[field stringValue] isEqualToString:@"~/REAPER"]);
    EXPECT_GT([label frame].size.width, 0);
    [pool release];
}

} // namespace
} // namespace tonvik::mac::test
