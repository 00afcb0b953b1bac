// What continuous proposals answer on a table of long random runs, pinned bit for bit: the range,
// the neighbourhood and both strengths. Winners heard more than once, values outside the range,
// values without a distance and crowded edges are all in it; a faster way through the evidence
// must not move a single bit. With TONVIK_RECORD_TABLES set, this prints the table again from
// the code at hand.
#include "runstate/SearchAdaptationProposals.h"

#include "tests/runstate/ListenHistoryFixtures.h"
#include "tests/support/RecordedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::confirmed;

// The shape of a run's winners on the anchored range.
enum class Crowding { none, lower, upper, cluster };

struct RandomRun {
    std::uint64_t seed = 0;
    std::size_t matches = 0;
    Crowding crowding = Crowding::none;
    double grid = 0.0; // positions rounded to this step, so that values repeat; 0 for none
};

class Draws {
  public:
    explicit Draws(std::uint64_t seed) : engine_(seed) {}
    // Uniform in [0, 1), from the engine's bits alone so every library draws the same.
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }

  private:
    std::mt19937_64 engine_;
};

double onGrid(double position, double grid) {
    return grid > 0.0 ? static_cast<double>(static_cast<std::int64_t>(position / grid)) * grid
                      : position;
}

// A winner's place on the anchored range (about -0.2..1.2), as the run's crowding has it.
double winnerPosition(Draws& draws, Crowding crowding) {
    switch (crowding) {
    case Crowding::lower:
        return draws.chance(0.85) ? 0.45 * draws.unit() : draws.unit();
    case Crowding::upper:
        return draws.chance(0.85) ? 1.0 - 0.45 * draws.unit() : draws.unit();
    case Crowding::cluster:
        return draws.chance(0.8) ? 0.3 + 0.25 * draws.unit() : draws.unit();
    case Crowding::none:
        break;
    }
    return 1.4 * draws.unit() - 0.2;
}

TargetOutcomeObservation observed(std::uint64_t sequence, std::int32_t outcome, double distance,
                                  bool withDistance) {
    TargetOutcomeObservation observation;
    observation.sequence = sequence;
    observation.outcome = outcome;
    observation.targetValue = confirmed("t", distance);
    if (!withDistance) {
        observation.targetValue.value.distanceCoordinate.reset();
    }
    return observation;
}

struct Scene {
    TargetAdaptationState state;
    TargetSearchCapabilities capabilities;
};

Scene sceneOf(const RandomRun& run) {
    Draws draws(run.seed);
    const double a = 40.0 * draws.unit() - 30.0;
    const double width = 1.0 + 20.0 * draws.unit();
    Scene scene;
    scene.state.targetId = "t";
    scene.state.active = true;
    scene.state.anchor.mode = TargetSearchMode::continuous;
    scene.state.anchor.continuous =
        ContinuousSearchAdaptationAnchor{fixture::measured(a), fixture::measured(a + width)};
    scene.capabilities.distanceMinimum = a - width * draws.unit();
    scene.capabilities.distanceMaximum = a + width * (1.0 + draws.unit());
    // Some winners come back to be heard again: the last few winners are held as contenders.
    std::vector<double> contenders;
    for (std::uint64_t sequence = 1; sequence <= run.matches; ++sequence) {
        double chosen = onGrid(winnerPosition(draws, run.crowding), run.grid);
        if (!contenders.empty() && draws.chance(0.3)) {
            chosen = contenders[static_cast<std::size_t>(draws.unit() * contenders.size())];
        }
        contenders.push_back(chosen);
        const double other = onGrid(1.4 * draws.unit() - 0.2, run.grid);
        const bool dropped = draws.chance(0.1);
        const bool chosenFirst = draws.chance(0.5);
        const std::int32_t first = dropped ? -1 : (chosenFirst ? 1 : 0);
        const std::int32_t second = dropped ? -1 : (chosenFirst ? 0 : 1);
        const double firstPosition = chosenFirst ? chosen : other;
        const double secondPosition = chosenFirst ? other : chosen;
        scene.state.observations.push_back(
            observed(sequence, first, a + firstPosition * width, !draws.chance(0.03)));
        scene.state.observations.push_back(
            observed(sequence, second, a + secondPosition * width, !draws.chance(0.03)));
    }
    return scene;
}

std::string hex(double value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, std::bit_cast<std::uint64_t>(value));
    return text;
}

std::string row(const ContinuousAdaptationProposal& p) {
    return std::string(p.changed ? "1 " : "0 ") + std::to_string(p.edge) + " " + hex(p.minimum) +
           " " + hex(p.maximum) + " " + hex(p.neighborhood) + " " + hex(p.edgeStrength) + " " +
           hex(p.narrowingStrength);
}

const RandomRun kRuns[] = {
    {1, 3, Crowding::lower, 0.0},        {2, 6, Crowding::cluster, 0.0},
    {3, 12, Crowding::none, 0.0},        {4, 12, Crowding::lower, 0.05},
    {5, 25, Crowding::upper, 0.0},       {6, 25, Crowding::cluster, 0.1},
    {7, 40, Crowding::lower, 0.0},       {8, 60, Crowding::cluster, 0.0},
    {9, 80, Crowding::upper, 0.02},      {10, 120, Crowding::none, 0.0},
    {11, 150, Crowding::cluster, 0.0},   {12, 200, Crowding::lower, 0.01},
    {13, 300, Crowding::upper, 0.0},     {14, 300, Crowding::cluster, 0.004},
    {15, 500, Crowding::none, 0.0},      {16, 700, Crowding::lower, 0.0},
    {17, 700, Crowding::cluster, 0.001},
};

const char* const kRecorded[] = {
    "1 1 c038b27fd30c6050 c034f81864c9a25d 3fc437869302503e 3f9fdaa0eb07f493 0000000000000000",
    "1 1 401043e9eb8500d4 40317b213365ebbc 3fbc4f1e003df5d8 3fcd441ca3ce5b61 3fe050e3264aba75",
    "0 0 c01e98f1efc83824 c005df681fc9d268 3fb999999999999a 0000000000000000 0000000000000000",
    "1 1 bff0776a6f587d54 4022184a241f81ee 3fb99999999999a0 3fda327c5e13749a 0000000000000000",
    "1 2 c000c5bfdc9402bc bfe5aad0acaa05f4 3fb999999999999a 3fe006a7493ffbc8 3fd97266ec344262",
    "1 1 bff9a73562e67e7e 40217979b0528e38 3fc999999999999a 3fd1495ea7dc81fe 3fd868584f66e5ba",
    "1 1 bff683a19721ea6a 4030ec3b3dde8194 3fb999999999999a 3fe33f58205ee635 3fcd9604aaff184c",
    "0 0 c02544c9dace0e66 40216f8025c6d6ee 3fb999999999999a 0000000000000000 0000000000000000",
    "1 2 c0056275c7540386 40188e385e6513d4 3fb999999999999a 3fe13f36ea4aaed8 3fdb9857dd444af3",
    "0 0 c017cb71a4f55228 402aa69c58311f94 3fb999999999999a 0000000000000000 0000000000000000",
    "1 1 c03839636534569c c01fad29edfd7072 3fb999999999999a 3fc10a1c993ad30d 3fa40299572c852f",
    "1 1 c0376f23f73705ed c0267e560806bd28 3fb999999999999a 3fd9e9b073758b32 0000000000000000",
    "1 2 c00f8d71f9d45142 40148d488164a324 3fb999999999999a 3fdf316e6341bd5b 0000000000000000",
    "0 0 c008edb438b094a0 bfe2fa0545c1c8ac 3fb999999999999a 0000000000000000 0000000000000000",
    "0 0 3ff4efedd0334800 40111df0df3e186e 3fb999999999999a 0000000000000000 0000000000000000",
    "1 1 c031eabfe9e42066 bfd82532d54f5c40 3fb999999999999a 3fd9fd21f2b746c3 0000000000000000",
    "1 1 c0010ac0f5564c09 bfe3936ace07e0e0 3fb999999999999a 3f89a2fb073c6d3c 0000000000000000",
};

TEST(ContinuousAdaptationReference, LongRandomRunsKeepTheirRecordedProposals) {
    constexpr std::size_t kCount = sizeof kRuns / sizeof kRuns[0];
    if (recordingTables()) {
        for (const RandomRun& run : kRuns) {
            const Scene scene = sceneOf(run);
            std::printf("    \"%s\",\n",
                        row(proposeContinuousAdaptation(scene.state, scene.capabilities)).c_str());
        }
        GTEST_SKIP() << "printed the table";
    }
    ASSERT_EQ(sizeof kRecorded / sizeof kRecorded[0], kCount);
    for (std::size_t k = 0; k < kCount; ++k) {
        const Scene scene = sceneOf(kRuns[k]);
        EXPECT_EQ(row(proposeContinuousAdaptation(scene.state, scene.capabilities)), kRecorded[k])
            << "run " << kRuns[k].seed;
    }
}

// The same runs taken in checkpoint by checkpoint, with the winners' profiles carried from one
// proposal to the next: every step answers what a whole proposal of the evidence so far does, bit
// for bit, and the last one the recorded row. Midway a checkpoint is taken back and decided the
// other way round (the kept sums took in observations that no longer stand), then decided again.
TEST(ContinuousAdaptationReference, ProfilesCarriedAcrossCheckpointsGiveTheWholeProposal) {
    constexpr std::size_t kCount = sizeof kRuns / sizeof kRuns[0];
    ASSERT_EQ(sizeof kRecorded / sizeof kRecorded[0], kCount);
    for (std::size_t k = 0; k < kCount; ++k) {
        SCOPED_TRACE(kRuns[k].seed);
        const Scene whole = sceneOf(kRuns[k]);
        const std::vector<TargetOutcomeObservation>& all = whole.state.observations;
        TargetAdaptationState grown = whole.state;
        grown.observations.clear();
        LocalOutcomeProfiles kept;
        const auto expectWhole = [&] {
            EXPECT_EQ(row(proposeContinuousAdaptation(grown, whole.capabilities, kept)),
                      row(proposeContinuousAdaptation(grown, whole.capabilities)))
                << grown.observations.size() << " observations";
        };
        std::size_t step = 2;
        bool turned = false;
        while (grown.observations.size() < all.size()) {
            const std::size_t from = grown.observations.size();
            const std::size_t to = std::min(all.size(), from + step);
            grown.observations.insert(grown.observations.end(), all.begin() + from,
                                      all.begin() + to);
            expectWhole();
            if (!turned && to * 2 >= all.size()) {
                turned = true;
                for (std::size_t o = from; o < to; ++o) {
                    grown.observations[o].outcome = -grown.observations[o].outcome;
                }
                expectWhole();
                std::copy(all.begin() + from, all.begin() + to, grown.observations.begin() + from);
                expectWhole();
            }
            step = step * 3 / 2 + 2;
        }
        EXPECT_EQ(row(proposeContinuousAdaptation(grown, whole.capabilities, kept)), kRecorded[k]);
    }
}

} // namespace
} // namespace tonvik
