#include "model/Base64Payload.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tonvik {
namespace {

using namespace std::string_view_literals;

TEST(Base64Payload, AcceptsOnlyCanonicalPaddedBase64) {
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"QQ==", true},     {"QUI=", true},
        {"QUJD", true},     {"+/+/", true},
        {"AAAAAAA=", true}, {"QR==", false}, // the unused 4 bits of R are not zero
        {"QUJ=", false},                     // the unused 2 bits of J are not zero
        {"QUJ", false},                      // length
        {"QUJDR", false},   {"Q===", false}, // padding inside the data
        {"QU=D", false},    {"====", false},
        {"", false},        {"QU-_", false}, // the URL-safe alphabet is not standard Base64
        {"QU I", false},    {"QUJD\n", false},
        {"QU\0D"sv, false}, {"QQ==QQ==", false}, // padding in the middle of a longer text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validBase64Payload(c.text), c.valid) << c.text;
    }
}

} // namespace
} // namespace tonvik
