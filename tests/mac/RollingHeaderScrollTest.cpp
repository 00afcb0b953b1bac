// The scrolling caption's arithmetic: the period, where copies start, the speed, restarts and
// when it draws at all.

#include "mac/logic/RollingHeaderScroll.h"
#include "tests/mac/DrawListMatchers.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik::mac {
namespace {

using test::commandsOf;

// The period is the text width, taken as at least 1, plus 80: 300 gives 380, while 0 and -20 both
// give 81, so it cannot fall to zero or below. Copies start at minus the distance within the
// period and repeat until the view's width is passed: after 155 points -155, 225 and 605, as 985
// lies beyond 700.
TEST(RollingHeaderScroll, CopiesRepeatEveryTextWidthPlusEightyFromTheScrolledOffset) {
    EXPECT_EQ(RollingHeaderScroll::period(300), 380);
    EXPECT_EQ(RollingHeaderScroll::period(0), 81);
    EXPECT_EQ(RollingHeaderScroll::period(-20), 81);

    RollingHeaderScroll header;
    header.setCaption("Listening");
    EXPECT_EQ(header.copyPositions(300, 700), (std::vector<double>{0, 380}));
    header.advance(1); // 155 points
    EXPECT_EQ(header.distance(), 155);
    EXPECT_EQ(header.copyPositions(300, 700), (std::vector<double>{-155, 225, 605}));
    header.advance(2); // 465 points: 85 into the second period
    EXPECT_EQ(header.copyPositions(300, 700), (std::vector<double>{-85, 295, 675}));
    // A view without width still gets the first copy.
    EXPECT_EQ(header.copyPositions(300, 0), (std::vector<double>{-85}));
}

TEST(RollingHeaderScroll, ANewCaptionRestartsAndTheSameOneDoesNot) {
    RollingHeaderScroll header;
    header.setCaption("Preparing");
    header.advance(0.5);
    header.setCaption("Preparing");
    // Half a second at 155 points a second; setting the same caption again must not have reset it.
    EXPECT_EQ(header.distance(), 77.5);
    header.setCaption("Rendering");
    EXPECT_EQ(header.distance(), 0);
    EXPECT_EQ(header.caption(), "Rendering");
}

TEST(RollingHeaderScroll, DrawsOnlyWhileScrollingWithACaption) {
    const DrawRect bounds{0, 0, 600, 160};
    RollingHeaderScroll header;
    // Scrolling is on but there is no caption; two lines down it is the other way round. Either
    // one alone gives an empty list.
    EXPECT_TRUE(header.drawList(true, bounds, 0, 140, false).empty());
    header.setCaption("Listening");
    EXPECT_TRUE(header.drawList(false, bounds, 400, 140, false).empty());

    const DrawList list = header.drawList(true, bounds, 400, 140, true);
    EXPECT_EQ(std::get<DrawClip>(list.commands().front()).shape, DrawShape::rectangle(bounds));
    const std::vector<DrawText> copies = commandsOf<DrawText>(list);
    ASSERT_EQ(copies.size(), 2u);
    // The second copy starts one period on, 400 + 80, and a third at 960 would lie past the 600
    // wide bounds. The 10 is half of what the 140 high text leaves of 160.
    EXPECT_EQ(copies[1].rect, (DrawRect{480, 10, 400, 140}));
    EXPECT_EQ(copies[0].font,
              (DrawFont{.size = 118, .weight = DrawFontWeight::heavy, .italic = true}));
    EXPECT_EQ(copies[0].kerning, -5);
    EXPECT_EQ(copies[0].color, DrawColor::rgb(92, 161, 217, 0.25));
    // The last argument changes only the strength checked here: alpha 0.25 with it, a quarter of
    // that without.
    EXPECT_EQ(commandsOf<DrawText>(header.drawList(true, bounds, 400, 140, false))[0].color.alpha,
              0.0625);
}

TEST(RollingHeaderScroll, ScrollsOnlyWhenAskedVisibleActiveAndMotionAllowed) {
    const RollingHeaderConditions all{
        .animate = true, .windowVisible = true, .applicationActive = true};
    EXPECT_TRUE(RollingHeaderScroll::mayScroll(all));
    // Each case differs from the permitted set in one condition: the first three leave out one
    // that is needed, the last adds reduced motion, which forbids scrolling although the others
    // hold.
    for (RollingHeaderConditions one :
         {RollingHeaderConditions{.windowVisible = true, .applicationActive = true},
          RollingHeaderConditions{.animate = true, .applicationActive = true},
          RollingHeaderConditions{.animate = true, .windowVisible = true},
          RollingHeaderConditions{.animate = true,
                                  .windowVisible = true,
                                  .applicationActive = true,
                                  .reduceMotion = true}}) {
        EXPECT_FALSE(RollingHeaderScroll::mayScroll(one));
    }
}

} // namespace
} // namespace tonvik::mac
