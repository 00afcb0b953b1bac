// The logo button, the flat pull-down, the sheets' texts and the embedded assets.

#include "mac/logic/ProductControlsLook.h"
#include "mac/logic/NoticeTexts.h"
#include "mac/logic/PanelPalette.h"
#include "mac/logic/ProductAssets.h"
#include "tests/mac/DrawListMatchers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik::mac {
namespace {

using test::commandsOf;

TEST(ProductControlsLook, TheLogoFadesByStateAndSinksWhilePressed) {
    struct Case {
        const char* name;
        ProductLogoState state;
        double opacity;
        DrawRect rect;
    };
    const DrawRect bounds{0, 0, 40, 40};
    // The flags after the bounds stand for enabled, pressed and hovered. Both disabled rows have
    // the pointer over the logo and one is pressed as well, yet they stay at 0.35 and full size,
    // so disabled wins over the other two. A press insets the 40-point square by 2 on each side,
    // which leaves 36 by 36.
    const std::vector<Case> cases = {
        {"disabled", {bounds, false, false, true}, 0.35, bounds},
        {"disabled pressed", {bounds, false, true, true}, 0.35, bounds},
        {"hovered", {bounds, true, false, true}, 1.0, bounds},
        {"resting", {bounds, true, false, false}, 0.84, bounds},
        {"pressed", {bounds, true, true, false}, 0.84, {2, 2, 36, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawList list = productLogoDrawList(c.state);
        ASSERT_EQ(list.commands().size(), 1u);
        const DrawImage image = std::get<DrawImage>(list.commands()[0]);
        EXPECT_EQ(image.opacity, c.opacity);
        EXPECT_EQ(image.rect, c.rect);
    }
}

TEST(ProductControlsLook, TheMenuButtonShowsItsStripOnlyWhileOpen) {
    const DrawRect bounds{0, 0, 90, 24};
    EXPECT_TRUE(commandsOf<DrawFill>(panelMenuButtonDrawList(bounds, false, "Options")).empty());
    const DrawList open = panelMenuButtonDrawList(bounds, true, "Options");
    // The count is asserted before the first fill is read, since indexing an empty vector would be
    // undefined.
    ASSERT_EQ(commandsOf<DrawFill>(open).size(), 1u);
    EXPECT_EQ(commandsOf<DrawFill>(open)[0].color, palette::raisedStrip);
    const DrawText title = commandsOf<DrawText>(open)[0];
    EXPECT_EQ(title.text, "Options");
    EXPECT_EQ(title.rect.x, 8);
    EXPECT_EQ(title.rect.y, 5);
    EXPECT_EQ(title.font.size, 12);
    EXPECT_EQ(title.color, palette::text);
}

TEST(ProductControlsLook, TheNoticesJoinTheThreeDocumentsUnderTheirHeadings) {
    EXPECT_EQ(aboutDetailText("v1 - stamp"), "Tonvik - REAPER extension\nv1 - stamp");
    const std::string dashes(40, '-');
    // The inputs end in one, no and two newlines on purpose. Trailing newlines are trimmed from
    // each text, so the blank line around the 40 dashes is the same for all three and the result
    // ends without a newline.
    EXPECT_EQ(noticesText("L\n", "P", "T\n\n"), "LICENSE AGREEMENT\n\nL\n\n" + dashes +
                                                    "\n\nPRIVACY NOTICE\n\nP\n\n" + dashes +
                                                    "\n\nTHIRD-PARTY NOTICES\n\nT");
}

TEST(ProductControlsLook, TheAssetsAreEmbeddedWhole) {
    const std::span<const unsigned char> logo = productLogoPng();
    ASSERT_GT(logo.size(), 8u);
    // A PNG file opens with an 8-byte signature whose second to fourth bytes spell the letters.
    // More than 8 bytes therefore means that something follows the signature.
    EXPECT_EQ(std::string(logo.begin() + 1, logo.begin() + 4), "PNG");
    for (const std::string_view document :
         {licenseAgreementText(), privacyNoticeText(), thirdPartyNoticesText()}) {
        EXPECT_FALSE(document.empty());
        EXPECT_EQ(document.back(), '\n');
    }
}

} // namespace
} // namespace tonvik::mac
