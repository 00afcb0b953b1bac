#include "model/NumberText.h"
#include "model/TargetIdentity.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace tonvik {
namespace {

// A locale that groups thousands and writes a comma for the decimal point, installed both as
// the C++ global locale and, where the machine has one, as the C locale.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class CommaDecimalLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        previousGlobal_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
        previousC_ = std::setlocale(LC_ALL, nullptr);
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
    EXPECT_EQ(formatInteger(-9223372036854775807 - 1), "-9223372036854775808");
    TargetIdentity identity;
    identity.fxParameter = FxParameterAddress{"T", "", 12345, -4321, 0};
    EXPECT_EQ(stableTargetId(identity), "0:T:fx:slot=12345:param=-4321");
}

} // namespace
} // namespace tonvik
