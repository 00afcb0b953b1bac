// The settling wait on a clock of the test's own, and the sample differences that decide
// whether renders made after a wait agree where an immediate one does not.

#include "reaper/render/ReaperRenderSettling.h"
#include "ManualReaperClock.h"
#include "ReaperScene.h"

#include <cmath>
#include <functional>
#include <limits>

namespace tonvik::test {
namespace {

// Checks the settling wait against a clock that counts its sleeps, and the arithmetic that judges
// whether waiting helped. The fixture puts the clock into the adapter and collects its progress
// texts; a hook run in each sleep lets a test look at the adapter, or change it, in the middle of
// a wait. The second part makes tones with a known error, measures them as differences and feeds
// three at a time to the decision.
class ReaperRenderSettlingTest : public ReaperScene {
  protected:
    ReaperRenderSettlingTest() {
        auto owned = std::make_unique<ManualReaperClock>();
        // reaper() takes ownership below, so the raw pointer is read before the move; it stays
        // good only while this clock remains installed.
        clock = owned.get();
        reaper().setClock(std::move(owned));
        adapter->renderProgress = [this](const std::string& text) { progress.push_back(text); };
    }

    ManualReaperClock* clock = nullptr;
    std::vector<std::string> progress;
};

TEST_F(ReaperRenderSettlingTest, AWaitTakesItsTimeInTenMillisecondSleepsWhileTheTimerWaits) {
    int deepest = 0;
    clock->onSleep = [&](ReaperClock::Duration) {
        deepest = std::max(deepest, adapter->operationDepth);
    };
    // The depth has to be sampled inside the sleeps, because it is back at 0 once the wait
    // returns.
    EXPECT_TRUE(reaper().waitForRenderSettling(3.0));
    EXPECT_EQ(clock->sleeps, 300);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(adapter->operationDepth, 0);
    EXPECT_EQ(progress,
              std::vector<std::string>{"Waiting for FX to settle (3 seconds) ... Please wait."});
}

TEST_F(ReaperRenderSettlingTest, WaitsOutsideZeroToThreeSecondsFailAtOnceAndZeroOnlyChecks) {
    for (const double seconds :
         {3.5, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(reaper().waitForRenderSettling(seconds)) << seconds;
    }
    EXPECT_TRUE(reaper().waitForRenderSettling(0.0));
    EXPECT_EQ(clock->sleeps, 0);
    EXPECT_TRUE(progress.empty());
    // The generation moves between two waits, not during one, and each wait compares with the
    // value at its own start.
    ++adapter->generation;
    EXPECT_TRUE(reaper().waitForRenderSettling(0.0)) << "a wait checks only its own span";
}

TEST_F(ReaperRenderSettlingTest, ASwitchOrANewGenerationDuringAWaitEndsItFalse) {
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"tab switch", [&] { host.selectProject(other); }},
        {"generation", [&] { ++adapter->generation; }},
    };
    for (const auto& [name, change] : cases) {
        host.selectProject(project);
        clock->sleeps = 0;
        clock->onSleep = [&, change = change](ReaperClock::Duration) {
            // The change comes inside the 150th of 300 sleeps. A final count of 150 then shows
            // that the wait looks again right after that sleep and starts no other.
            if (clock->sleeps == 150) {
                change();
            }
        };
        EXPECT_FALSE(reaper().waitForRenderSettling(3.0)) << name;
        EXPECT_EQ(clock->sleeps, 150) << name;
        EXPECT_EQ(adapter->operationDepth, 0) << name;
    }
}

RenderDifference difference(const std::vector<double>& test, const std::vector<double>& reference) {
    RenderDifference d;
    d.add(test.data(), reference.data(), test.size());
    return d;
}

std::vector<double> tone(double level, double error = 0.0) {
    std::vector<double> samples(4096);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double sample = level * std::sin(0.05 * static_cast<double>(i));
        // The error is a cosine against the tone's sine and scales with level, so the ratio
        // depends on the error alone: 0.01 gives about 1e-4 at level 0.5 and at 1.0 alike.
        samples[i] = sample + error * level * std::cos(0.05 * static_cast<double>(i));
    }
    return samples;
}

TEST(ReaperRenderDifferenceTest, DifferencesDecideWhetherAWaitClearlyImproves) {
    const std::vector<double> reference = tone(0.5);
    const RenderDifference identical = difference(reference, reference);
    EXPECT_EQ(identical.errorRatio(), 0.0);
    EXPECT_TRUE(identical.audible());

    const RenderDifference silent = difference(tone(1e-4), tone(1e-4));
    EXPECT_FALSE(silent.audible());

    std::vector<double> broken = reference;
    // One NaN among 4096 samples spoils the whole measurement, so a broken render cannot pass for
    // a close match.
    broken[7] = std::numeric_limits<double>::quiet_NaN();
    const RenderDifference invalid = difference(broken, reference);
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(invalid.sampleCount, 0u);
    EXPECT_TRUE(std::isinf(invalid.errorRatio()));

    // Amplitude errors e give an error ratio of e squared.
    const RenderDifference immediate = difference(tone(0.5, std::sqrt(2e-4)), reference);
    const RenderDifference agreeing = difference(tone(0.5, std::sqrt(1e-7)), reference);
    EXPECT_NEAR(immediate.errorRatio(), 2e-4, 1e-5);
    struct Case {
        const char* name;
        RenderDifference d0, d1, d2;
        bool improves;
    };
    // Of these cases only a large d0 beside small d1 and d2 improves: 2e-4 against 1e-7 is a
    // factor of 2000. In the last case the samples are equal, so it is the count of 2048 beside
    // 4096 that refuses.
    const std::vector<Case> cases = {
        {"identical renders", identical, identical, identical, false},
        {"silence", silent, silent, silent, false},
        {"2e-4 against 1e-7", immediate, agreeing, agreeing, true},
        {"the delayed render also differs", immediate, immediate, agreeing, false},
        {"not enough difference", agreeing, identical, identical, false},
        {"an invalid reference pair", immediate, invalid, agreeing, false},
        {"other lengths", immediate, agreeing,
         difference(std::vector<double>(2048, 0.5), std::vector<double>(2048, 0.5)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderSettlingClearlyImproves(c.d0, c.d1, c.d2), c.improves) << c.name;
    }
}

} // namespace
} // namespace tonvik::test
