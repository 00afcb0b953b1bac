/*
 * Checks that numbers are written and read the same way whatever locale is active. The fixture
 * installs a locale with decimal commas and grouped thousands before each of its tests and puts
 * the old one back afterwards; the parsing test at the end runs without it. Texts are compared
 * literally, then doubles are read back to show that no precision is lost.
 */
#include "model/NumberText.h"
#include "model/TargetIdentity.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <locale>

namespace tonvik {
namespace {

// A locale that groups thousands and writes a comma for the decimal point, installed both as
// the C++ global locale and, where the machine has one, as the C locale.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // An octal escape, not the digit 3: the character with value 3 asks for groups of three. Text
    // written through this locale would show 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

class CommaDecimalLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        // The locale takes ownership of the new facet and deletes it with its last copy, so no
        // delete is needed.
        previousGlobal_ =
            std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
        // Copied into a string because a later setlocale call may overwrite the storage behind the
        // returned pointer.
        previousC_ = std::setlocale(LC_ALL, nullptr);
        // The first installed name wins. If none is, the C locale stays as it was and only the C++
        // side is tested.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                break;
            }
        }
    }
    void TearDown() override {
        std::setlocale(LC_ALL, previousC_.c_str());
        std::locale::global(previousGlobal_);
    }

  private:
    std::locale previousGlobal_;
    std::string previousC_;
};

TEST_F(CommaDecimalLocale, IntegerTextsStayPlain) {
    EXPECT_EQ(formatInteger(1234567), "1234567");
    // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal.
    EXPECT_EQ(formatInteger(-9223372036854775807 - 1), "-9223372036854775808");
    TargetIdentity identity;
    identity.fxParameter = FxParameterAddress{"T", "", 12345, -4321, 0};
    // With an empty FX GUID the id falls back to the slot, which puts two integers into the text.
    EXPECT_EQ(stableTargetId(identity), "0:T:fx:slot=12345:param=-4321");
}

TEST_F(CommaDecimalLocale, DoubleTextsUseAPointAndReadBackExactly) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},    {0.1, "0.10000000000000001"},
        {1.0, "1"},      {-2.25, "-2.25"},
        {0.0, "0"},      {1234567.0, "1234567"},
        {1e21, "1e+21"}, {1e-7, "9.9999999999999995e-08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDouble(c.value), c.text);
        EXPECT_EQ(parseDouble(c.text), c.value);
    }
    // Includes the smallest subnormal and the largest finite double.
    for (double value : {1.0 / 3.0, -0.123456789012345678, 5e-324, 1.7976931348623157e308}) {
        EXPECT_EQ(parseDouble(formatDouble(value)), value);
    }
    EXPECT_EQ(parseDouble("0,5"), std::nullopt);
}

// Exact ties go to the even digit, so 1234.5 becomes 1234 and 0.125 becomes 0.12. Exponent form
// starts below 1e-4, and zero digits count as one, so 7.5 gives 8.
TEST_F(CommaDecimalLocale, SignificantDigitsWriteWhatPrintfWritesInTheCLocale) {
    // The texts are those of printf("%.4g") (and "%.2g", "%.0g") in the C locale.
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.5, 4, "0.5"},
        {1234.5, 4, "1234"},
        {12345.0, 4, "1.234e+04"},
        {-0.00012345, 4, "-0.0001234"},
        {0.000012345, 4, "1.234e-05"},
        {1.0, 4, "1"},
        {0.0, 4, "0"},
        {-0.0, 4, "-0"},
        {2.5e300, 4, "2.5e+300"},
        {9.99951, 4, "10"},
        {0.125, 2, "0.12"},
        {7.5, 0, "8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatSignificantDigits(c.value, c.digits), c.text) << c.value;
    }
}

TEST(ParseNumbers, ReadsWholeTextsOnly) {
    EXPECT_EQ(parseInteger<std::int32_t>("-12"), -12);
    EXPECT_EQ(parseInteger<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseInteger<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    // 2147483648 is one more than the largest 32-bit value, so overflow gives no value instead of
    // wrapping.
    for (const char* bad : {"", " 1", "1 ", "1x", "+1", "0x10", "2147483648", "1.0"}) {
        EXPECT_EQ(parseInteger<std::int32_t>(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(parseInteger<std::uint64_t>("-1"), std::nullopt);
    EXPECT_EQ(parseDouble("1e3"), 1000.0);
    for (const char* bad : {"", "1.5.", " 1", "1 ", "0x1p3", "1,5"}) {
        EXPECT_EQ(parseDouble(bad), std::nullopt) << bad;
    }
    EXPECT_TRUE(std::isinf(*parseDouble("inf")));
}

} // namespace
} // namespace tonvik
