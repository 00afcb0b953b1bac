#include "mac/logic/ProductTextExtentMemo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

// A measurer that tells every input apart and counts what it was asked.
struct CountingMeasurer {
    std::vector<std::string>* asked;
    ProductTextExtent operator()(std::string_view text, const ProductFont& font,
                                 double wrapWidth) const {
        asked->emplace_back(text);
        return {static_cast<double>(text.size()) * font.size +
                    static_cast<double>(font.style) * 1000.0,
                wrapWidth + 1.0};
    }
};

// Each text, font and wrap width is measured once and answered as measured; any of them moved
// is another measure.
TEST(ProductTextExtentMemo, AsksEachMeasureOnceAndTellsFontsAndWrapWidthsApart) {
    std::vector<std::string> asked;
    const CountingMeasurer direct{&asked};
    ProductTextExtentMemo memo(direct);
    const ProductTextMeasurer measure = memo.measurer();
    const ProductFont base{ProductFontStyle::system, 11};
    struct Case {
        const char* text;
        ProductFont font;
        double wrapWidth;
    };
    const std::vector<Case> cases = {
        {"Capture", base, 0},
        {"Capture", {ProductFontStyle::bold, 11}, 0},
        {"Capture", {ProductFontStyle::system, 12}, 0},
        {"Capture", base, 80},
        {"Capture ", base, 0},
        {"", base, 0},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.wrapWidth));
            std::vector<std::string> unused;
            EXPECT_EQ(measure(c.text, c.font, c.wrapWidth),
                      (CountingMeasurer{&unused}(c.text, c.font, c.wrapWidth)));
        }
    }
    EXPECT_EQ(asked.size(), cases.size());
}

// Texts that change at every refresh do not make the memo grow without end, and it still
// answers as measured once it started over.
TEST(ProductTextExtentMemo, StartsOverAtItsCapacity) {
    std::vector<std::string> asked;
    ProductTextExtentMemo memo(CountingMeasurer{&asked});
    const ProductFont font{ProductFontStyle::system, 11};
    for (std::size_t i = 0; i < ProductTextExtentMemo::kCapacity + 10; ++i) {
        (void)memo("-" + std::to_string(i) + " dB", font, 0);
        EXPECT_LE(memo.size(), ProductTextExtentMemo::kCapacity);
    }
    EXPECT_EQ(memo("-0 dB", font, 0), (ProductTextExtent{5.0 * 11, 1.0}));
}

} // namespace
} // namespace tonvik::mac::test
