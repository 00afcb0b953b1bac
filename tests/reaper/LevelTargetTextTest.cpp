/*
 * Pins down the text form of an applied gain request in both directions: what each mode is written
 * as, and which texts are taken back. The request helper builds the values, the first test checks
 * writing and reading against the same pairs, and the other two cover refusal. Refusal differs by
 * direction: an invalid request gives no text, while a bad text gives a default request, not an
 * error.
 */
#include "reaper/projectstate/LevelTargetText.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonvik {
namespace {

using Mode = CandidateAppliedGainMode;

// Puts a and b where the mode looks for them: an exact target or a ceiling takes a, a range takes
// a as minimum and b as maximum. Off and unlisted modes drop both, and an argument left out stays
// nullopt, which makes an incomplete request.
CandidateAppliedGainRequest request(Mode mode, std::optional<double> a = std::nullopt,
                                    std::optional<double> b = std::nullopt) {
    CandidateAppliedGainRequest r;
    r.mode = mode;
    if (mode == Mode::lufsIExact) {
        r.lufsIExactTarget = a;
    } else if (mode == Mode::lufsIRange) {
        r.lufsIRangeMinimum = a;
        r.lufsIRangeMaximum = b;
    } else if (mode == Mode::truePeakCeiling) {
        r.truePeakCeiling = a;
    }
    return r;
}

TEST(LevelTargetTextTest, EveryValidRequestRoundTripsThroughItsText) {
    // Numbers carry enough digits to read back as the same double, so -23.1 is written as
    // -23.100000000000001 while -14.0 is just -14. A range with equal ends is valid.
    const std::vector<std::pair<CandidateAppliedGainRequest, std::string>> cases = {
        {request(Mode::off), "optimizer_level_target_v1\noff"},
        {request(Mode::lufsIExact, -14.0), "optimizer_level_target_v1\nlufs_i_exact\t-14"},
        {request(Mode::lufsIExact, -35.0), "optimizer_level_target_v1\nlufs_i_exact\t-35"},
        {request(Mode::lufsIRange, -20.0, -20.0),
         "optimizer_level_target_v1\nlufs_i_range\t-20\t-20"},
        {request(Mode::lufsIRange, -23.1, -3.0),
         "optimizer_level_target_v1\nlufs_i_range\t-23.100000000000001\t-3"},
        {request(Mode::truePeakCeiling, 0.0), "optimizer_level_target_v1\ntrue_peak_ceiling\t0"},
        {request(Mode::truePeakCeiling, -1.5),
         "optimizer_level_target_v1\ntrue_peak_ceiling\t-1.5"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(serializeCandidateAppliedGainRequest(value), text);
        EXPECT_EQ(deserializeCandidateAppliedGainRequest(text), value) << text;
    }
    // White space between and after the values is allowed.
    EXPECT_EQ(deserializeCandidateAppliedGainRequest(
                  "optimizer_level_target_v1\n lufs_i_range  -24 \n -18 \n\n"),
              request(Mode::lufsIRange, -24.0, -18.0));
}

TEST(LevelTargetTextTest, InvalidRequestsDoNotSerialise) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limits show against the accepted pairs: -35 passes as an exact target but -36 fails as a
    // range minimum, and a ceiling of 0.0 passes but 0.5 fails.
    for (const CandidateAppliedGainRequest& invalid :
         {request(Mode::lufsIExact), request(Mode::lufsIExact, -2.0),
          request(Mode::lufsIExact, nan), request(Mode::lufsIRange, -20.0, -25.0),
          request(Mode::lufsIRange, -20.0), request(Mode::lufsIRange, -36.0, -20.0),
          request(Mode::truePeakCeiling, 0.5), request(Mode::truePeakCeiling),
          request(static_cast<Mode>(4))}) {
        EXPECT_EQ(serializeCandidateAppliedGainRequest(invalid), std::nullopt);
    }
}

TEST(LevelTargetTextTest, MalformedTextsReadAsOff) {
    for (const char* text : {
             "",
             "optimizer_level_target_v1",
             "optimizer_level_target_v1\n",
             "optimizer_level_target_v2\noff",
             " optimizer_level_target_v1\noff",
             "optimizer_level_target_v1\nloud\t-14",
             "optimizer_level_target_v1\nlufs_i_exact",
             "optimizer_level_target_v1\nlufs_i_exact\t-14dB",
             "optimizer_level_target_v1\nlufs_i_exact\t-14\t-13",
             "optimizer_level_target_v1\nlufs_i_exact\t-14 extra",
             "optimizer_level_target_v1\noff\tnow",
             "optimizer_level_target_v1\nlufs_i_range\t-20\t-25",
             "optimizer_level_target_v1\nlufs_i_range\t-20",
             "optimizer_level_target_v1\ntrue_peak_ceiling\t0.5",
             "optimizer_level_target_v1\ntrue_peak_ceiling\tnan",
             "optimizer_level_target_v1\nlufs_i_exact\t-inf",
         }) {
        EXPECT_EQ(deserializeCandidateAppliedGainRequest(text), CandidateAppliedGainRequest{})
            << text;
    }
}

} // namespace
} // namespace tonvik
