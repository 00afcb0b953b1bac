// The preparations' seed a host program fixes through the library's way in, as the scene runner
// does, beside REAPER's load, which never fixes it: each trial loads the extension over a fresh
// simulated REAPER holding the small scene and renders its first match from the panel. What
// counts is what REAPER rendered: the target's value at each render.

#include "tests/extension/ExtensionLibrary.h"
#include "tests/extension/SceneAudition.h"

#include <optional>

namespace tonvik::shell::test {

namespace {

class FixedPreparationSeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pool_ = [[NSAutoreleasePool alloc] init];
        ASSERT_TRUE(extensionOpened());
        ASSERT_NE(fixedPreparationSeedEntry(), nullptr);
    }
    void TearDown() override { [pool_ release]; }

    // One load, with the seed fixed before it when one is given, up to the first match; the
    // target's value at each render. Once the panel is open, a seed is refused.
    static std::vector<double> firstMatchRenders(std::optional<std::uint64_t> seed) {
        standin::ReaperStandin host;
        standin::StandinReaperScreen screen(host);
        SceneAudition audition(host, screen, "seed");
        audition.build();
        if (seed) {
            EXPECT_EQ(fixedPreparationSeedEntry()(*seed), 1);
        }
        if (::testing::Test::HasFatalFailure() || enterExtension(host.api()) != 1) {
            ADD_FAILURE() << "the extension did not load";
            return {};
        }
        audition.openFirstMatch();
        EXPECT_EQ(fixedPreparationSeedEntry()(seed.value_or(0) + 1), 0);
        std::vector<double> rendered = audition.renderedValues();
        enterExtension(nullptr);
        screen.run(0.05);
        return rendered;
    }

    NSAutoreleasePool* pool_ = nil;
};

TEST_F(FixedPreparationSeedTest, AFixedSeedRendersTheSameCandidatesAndAFreshLoadDrawsItsOwn) {
    const std::vector<double> fixed = firstMatchRenders(7u);
    // Before, the settling checks and the candidates.
    ASSERT_GE(fixed.size(), 5u);
    EXPECT_EQ(firstMatchRenders(7u), fixed);
    const std::vector<double> other = firstMatchRenders(8u);
    EXPECT_NE(other, fixed);
    // REAPER's loads: the unload took the last fixed seed back, and each load draws afresh.
    const std::vector<double> fresh = firstMatchRenders(std::nullopt);
    EXPECT_NE(fresh, other);
    EXPECT_NE(firstMatchRenders(std::nullopt), fresh);
}

} // namespace

} // namespace tonvik::shell::test
