#include "rows/TargetOutcomeWave.h"
#include "rows/TargetRowLayout.h"
#include "tests/rows/RowGeometryFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

// Expected pixels below were worked out from the wave's formulas by hand (with a calculator)
// for these small frames, not taken from a rendering.

constexpr PanelSrgbColor rowBackground{27, 32, 37};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Rgb = std::array<int, 3>;

Rgb channels(std::uint32_t pixel) {
    return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

Rgb pixelAt(const TargetOutcomeWave& wave, int x, int y) {
    return channels(wave.pixels[static_cast<std::size_t>(y * wave.width + x)]);
}

void expectNear(const Rgb& actual, const Rgb& expected, const std::string& where) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], 1) << where << " channel " << c;
    }
}

int blend(int from, int to, double amount) {
    return static_cast<int>(std::round(from + (to - from) * amount));
}

Rgb blend(const Rgb& from, const Rgb& to, double amount) {
    return {blend(from[0], to[0], amount), blend(from[1], to[1], amount),
            blend(from[2], to[2], amount)};
}

bool columnIsBackground(const TargetOutcomeWave& wave, int x) {
    for (int y = 0; y < wave.height; ++y) {
        if (wave.pixels[static_cast<std::size_t>(y * wave.width + x)] != wave.background) {
            return false;
        }
    }
    return true;
}

bool rowsAreUniform(const TargetOutcomeWave& wave) {
    for (int y = 0; y < wave.height; ++y) {
        for (int x = 1; x < wave.width; ++x) {
            if (pixelAt(wave, x, y) != pixelAt(wave, 0, y)) {
                return false;
            }
        }
    }
    return true;
}

// A row whose wave frame starts at (round(track x), 2) with a title rectangle at the origin:
// the frame is round(track width) + 1 columns and round(track centre) - 2 rows.
TargetRowGeometry frameRow(TargetRowRect track, bool discrete) {
    TargetRowGeometry geometry;
    geometry.stableId = "r";
    if (discrete) {
        geometry.discrete.emplace();
        geometry.discrete->track = track;
    } else {
        geometry.continuous.emplace();
        geometry.continuous->track = track;
    }
    return geometry;
}

TargetRowSnapshot withSites(std::vector<TargetRowOutcomeSite> sites) {
    TargetRowSnapshot snapshot;
    snapshot.stableId = "r";
    snapshot.outcomeSites = std::move(sites);
    return snapshot;
}

TargetRowOutcomeSite site(double position, int green, int amber, int red) {
    return {position, green, amber, red, std::nullopt};
}

TEST(TargetOutcomeWave, NoWaveWithoutSitesTrackOrRoom) {
    const TargetRowSnapshot sites = withSites({site(0.5, 1, 0, 0)});
    const struct {
        const char* name;
        TargetRowGeometry geometry;
        bool drawn;
    } cases[] = {
        {"track 0.4 wide", frameRow({0, 14, 0.4, 20}, false), false},
        {"track 0.5 wide", frameRow({0, 14, 0.5, 20}, false), true},
        {"three rows high", frameRow({0, -5, 100, 20}, true), false},
        {"four rows high", frameRow({0, -4, 100, 20}, true), true},
        {"NaN track", frameRow({0, 14, nan, 20}, false), false},
        {"a frame no window can hold", frameRow({0, 14, 1e12, 20}, false), false},
        {"no track at all", TargetRowGeometry{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(targetOutcomeWave(sites, c.geometry, rowBackground) != nullptr, c.drawn)
            << c.name;
    }
    EXPECT_EQ(targetOutcomeWave(withSites({}), frameRow({0, 14, 200, 20}, false), rowBackground),
              nullptr);
}

TEST(TargetOutcomeWave, SingleGreenSiteOnAContinuousRow) {
    // Three green votes: margin 3, strength (1.05 + 1.95) / 4 = 0.75, so the crest stands at
    // 22 - 10 - 10 * 0.75 = 4.5 in a frame 22 rows high; the bump reaches 0.055 * 200 = 11
    // columns either side of column 100.
    const TargetRowGeometry geometry = frameRow({0, 14, 200, 20}, false);
    const auto wave = targetOutcomeWave(withSites({site(0.5, 3, 0, 0)}), geometry, rowBackground);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->x, 0);
    EXPECT_EQ(wave->y, 2);
    EXPECT_EQ(wave->width, 201);
    EXPECT_EQ(wave->height, 22);
    EXPECT_EQ(wave->background, 0xFF1B2025u);
    EXPECT_FALSE(wave->discrete);
    EXPECT_FALSE(wave->hasMarks);
    EXPECT_EQ(wave->sites, withSites({site(0.5, 3, 0, 0)}).outcomeSites);
    ASSERT_EQ(wave->pixels.size(), 201u * 22u);
    for (const std::uint32_t pixel : wave->pixels) {
        ASSERT_EQ(pixel >> 24, 0xFFu);
    }
    const struct {
        int row;
        Rgb rgb;
    } column[] = {{2, {27, 32, 37}},
                  {3, {38, 58, 52}},
                  {4, {72, 140, 101}},
                  {10, {50, 86, 69}},
                  {21, {33, 46, 46}}};
    for (const auto& p : column) {
        expectNear(pixelAt(*wave, 100, p.row), p.rgb, "row " + std::to_string(p.row));
    }
    EXPECT_TRUE(columnIsBackground(*wave, 89));
    EXPECT_TRUE(columnIsBackground(*wave, 111));
    EXPECT_FALSE(columnIsBackground(*wave, 90));
    EXPECT_FALSE(columnIsBackground(*wave, 110));
    for (int y = 0; y < wave->height; ++y) {
        EXPECT_EQ(pixelAt(*wave, 95, y), pixelAt(*wave, 105, y)) << y;
    }
    EXPECT_EQ(geometry.outcomeWave, wave);
}

TEST(TargetOutcomeWave, LeadingColourAtTheBottomRow) {
    // At the bottom row the fill is the leader's opacity times 0.22, fully saturated when the
    // margin is at least half the lead; no votes give the grey of no lead, its crest 10 rows
    // above the bottom.
    const struct {
        const char* name;
        TargetRowOutcomeSite site;
        Rgb bottom;
    } cases[] = {
        {"green", site(0.5, 3, 0, 0), {33, 46, 46}},
        {"amber over green", site(0.5, 1, 3, 0), {48, 47, 41}},
        {"red over both", site(0.5, 0, 0, 3), {49, 41, 45}},
        {"no votes", site(0.5, 0, 0, 0), {44, 50, 55}},
    };
    for (const auto& c : cases) {
        const auto wave = targetOutcomeWave(withSites({c.site}), frameRow({0, 14, 200, 20}, false),
                                            rowBackground);
        ASSERT_NE(wave, nullptr);
        expectNear(pixelAt(*wave, 100, 21), c.bottom, c.name);
    }
    const auto grey = targetOutcomeWave(withSites({site(0.5, 0, 0, 0)}),
                                        frameRow({0, 14, 200, 20}, false), rowBackground);
    EXPECT_EQ(pixelAt(*grey, 100, 10), (Rgb{27, 32, 37}));
    EXPECT_NE(pixelAt(*grey, 100, 11), (Rgb{27, 32, 37}));
}

TEST(TargetOutcomeWave, NeighboursLimitTheReachOfCoverageAndOnADiscreteRowOfColour) {
    // Green at 0.5 and red at 0.52 in a frame 401 columns by 40 rows: at column 200 the red
    // bump's radius towards green is 0.02, so it adds nothing there to coverage or strength.
    const std::vector<TargetRowOutcomeSite> sites{site(0.5, 3, 0, 0), site(0.52, 0, 0, 3)};
    // Discrete: only green counts; k = min(0.75, 3/7), crest at 30 - 28 * 3/7 = 18.
    const auto discrete =
        targetOutcomeWave(withSites(sites), frameRow({0, 32, 400, 20}, true), rowBackground);
    ASSERT_NE(discrete, nullptr);
    EXPECT_TRUE(discrete->discrete);
    expectNear(pixelAt(*discrete, 200, 17), {60, 110, 83}, "discrete row 17");
    expectNear(pixelAt(*discrete, 200, 18), {68, 129, 94}, "discrete row 18");
    // Continuous: red still reaches 0.055 for colour, so green leads by less and the colour
    // is only 0.585 saturated; the crest is at 22.59.
    const auto continuous =
        targetOutcomeWave(withSites(sites), frameRow({0, 32, 400, 20}, false), rowBackground);
    ASSERT_NE(continuous, nullptr);
    expectNear(pixelAt(*continuous, 200, 20), {27, 32, 37}, "continuous row 20");
    expectNear(pixelAt(*continuous, 200, 21), {39, 49, 51}, "continuous row 21");
    expectNear(pixelAt(*continuous, 200, 22), {103, 145, 125}, "continuous row 22");
    expectNear(pixelAt(*continuous, 200, 23), {76, 105, 94}, "continuous row 23");
    expectNear(pixelAt(*continuous, 200, 39), {38, 48, 49}, "continuous row 39");
}

// One site on every column, each covering only its own column: a single run over the whole
// frame, every column alike, so a run of equal votes ties across the full width.
TargetRowSnapshot siteOnEveryColumn(int width, int green, int amber, int red) {
    std::vector<TargetRowOutcomeSite> sites;
    for (int c = 0; c < width; ++c) {
        sites.push_back(site(static_cast<double>(c) / (width - 1), green, amber, red));
    }
    return withSites(std::move(sites));
}

TargetRowGeometry tiedFrame(int width, int height) {
    return frameRow({0, height - 8.0, width - 1.0, 20}, false);
}

constexpr Rgb greenTie{179, 218, 192};
constexpr Rgb amberTie{237, 211, 154};
constexpr Rgb redTie{228, 173, 164};

// The mark's centre and its highlight, over the fill of the same rows in column 0.
void expectMark(const TargetOutcomeWave& wave, int x, int y, const Rgb& colour,
                const std::string& name) {
    expectNear(pixelAt(wave, x, y), blend(pixelAt(wave, 0, y), colour, 0.91), name + " centre");
    const Rgb highlight =
        blend(blend(pixelAt(wave, 0, y - 1), colour, 0.91), {255, 255, 255}, 0.48);
    expectNear(pixelAt(wave, x - 1, y - 1), highlight, name + " highlight");
    EXPECT_EQ(pixelAt(wave, x + 3, y + 3), pixelAt(wave, 0, y + 3)) << name << " corner";
}

TEST(TargetOutcomeWave, TieRunsShorterThanTwelveColumnsPlaceNoMark) {
    const struct {
        int width;
        bool hasMarks;
    } cases[] = {{8, false}, {9, true}, {10, true}, {11, true}};
    for (const auto& c : cases) {
        const auto wave = targetOutcomeWave(siteOnEveryColumn(c.width, 3, 3, 0),
                                            tiedFrame(c.width, 70), rowBackground);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->hasMarks, c.hasMarks) << c.width;
        EXPECT_TRUE(rowsAreUniform(*wave)) << c.width;
    }
    // Twelve columns: the centre column 7 has four columns of the run on both sides. The crest
    // is at 60 - 58 * 0.15 = 51.3, so marks go at rows 57 and 64: green, then amber.
    const auto wave =
        targetOutcomeWave(siteOnEveryColumn(12, 3, 3, 0), tiedFrame(12, 70), rowBackground);
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->hasMarks);
    expectMark(*wave, 7, 57, greenTie, "first");
    expectMark(*wave, 7, 64, amberTie, "second");
}

TEST(TargetOutcomeWave, OnlyWholeSetsOfTieColoursAreDrawn) {
    // 19 columns: candidates at column 12 (rows r0 and r0 + 7) and column 5 (one row, 3.5 lower).
    // Two colours, three places: two marks, and column 5 stays as it was.
    const auto two =
        targetOutcomeWave(siteOnEveryColumn(19, 3, 3, 0), tiedFrame(19, 70), rowBackground);
    ASSERT_NE(two, nullptr);
    expectMark(*two, 12, 57, greenTie, "two colours, first");
    expectMark(*two, 12, 64, amberTie, "two colours, second");
    for (int y = 0; y < two->height; ++y) {
        EXPECT_EQ(pixelAt(*two, 5, y), pixelAt(*two, 0, y)) << y;
    }
    // Three colours, three places: all three, in green, amber, red order.
    const auto three =
        targetOutcomeWave(siteOnEveryColumn(19, 3, 3, 3), tiedFrame(19, 100), rowBackground);
    ASSERT_NE(three, nullptr);
    expectMark(*three, 12, 86, greenTie, "three colours, first");
    expectMark(*three, 12, 93, amberTie, "three colours, second");
    expectMark(*three, 5, 90, redTie, "three colours, third");
    // Equal amber and red above green tie those two.
    const auto amberRed =
        targetOutcomeWave(siteOnEveryColumn(12, 1, 3, 3), tiedFrame(12, 70), rowBackground);
    ASSERT_NE(amberRed, nullptr);
    EXPECT_TRUE(amberRed->hasMarks);
}

TEST(TargetOutcomeWave, ObstaclesInWaveCoordinatesInTheirOrder) {
    TargetRowGeometry geometry = frameRow({10, 50, 100, 4}, true);
    DiscreteTargetPillGeometry pill;
    pill.rect = {20, 30, 15, 15};
    pill.stemRect = {27, 44, 1, 6};
    pill.actionBar = DiscretePillActionBarGeometry{{0, 20, 88, 22}, {}, {}, {}, {}};
    geometry.discrete->pills = {pill};
    geometry.discrete->pillPreview = DiscretePillPreviewGeometry{{}, {60, 30, 15, 15}, {}};
    geometry.discrete->overriddenValueRect = TargetRowRect{50, 40, 12, 20};
    const auto wave = targetOutcomeWave(withSites({site(0.5, 1, 0, 0)}), geometry, rowBackground);
    ASSERT_NE(wave, nullptr);
    using O = TargetOutcomeWave::Obstacle;
    EXPECT_EQ(wave->obstacles, (std::vector<O>{{6, 24, 29, 47},
                                               {13, 38, 22, 52},
                                               {-14, 14, 82, 44},
                                               {46, 24, 69, 47},
                                               {36, 34, 56, 62}}));
}

TEST(TargetOutcomeWave, CacheIsReusedUnlessSomethingDrawnChanged) {
    TargetRowGeometry geometry = frameRow({0, 14, 200, 20}, false);
    geometry.continuous->handles.resize(3);
    const TargetRowSnapshot snapshot = withSites({site(0.5, 3, 0, 0)});
    const auto first = targetOutcomeWave(snapshot, geometry, rowBackground);
    EXPECT_EQ(targetOutcomeWave(snapshot, geometry, rowBackground), first);
    // Without marks a moved handle does not matter.
    geometry.continuous->handles[1].rect = {90, 10, 14, 28};
    EXPECT_EQ(targetOutcomeWave(snapshot, geometry, rowBackground), first);
    const TargetRowGeometry copy = geometry;
    EXPECT_EQ(targetOutcomeWave(snapshot, copy, rowBackground), first);

    const auto otherBackground = targetOutcomeWave(snapshot, geometry, {0, 0, 0});
    EXPECT_NE(otherBackground, first);
    EXPECT_EQ(geometry.outcomeWave, otherBackground);
    const TargetRowSnapshot moreVotes = withSites({site(0.5, 4, 0, 0)});
    EXPECT_NE(targetOutcomeWave(moreVotes, geometry, {0, 0, 0}), otherBackground);
    TargetRowSnapshot withWinner = moreVotes;
    withWinner.outcomeSites[0].winner = 0.25;
    const auto beforeWinner = geometry.outcomeWave;
    EXPECT_NE(targetOutcomeWave(withWinner, geometry, {0, 0, 0}), beforeWinner);

    // With marks, the obstacles must be the same too.
    TargetRowGeometry tied = tiedFrame(12, 70);
    tied.continuous->handles.resize(3);
    const TargetRowSnapshot ties = siteOnEveryColumn(12, 3, 3, 0);
    const auto marked = targetOutcomeWave(ties, tied, rowBackground);
    ASSERT_TRUE(marked->hasMarks);
    EXPECT_EQ(targetOutcomeWave(ties, tied, rowBackground), marked);
    tied.continuous->handles[0].rect = {0, 100, 2, 2};
    const auto moved = targetOutcomeWave(ties, tied, rowBackground);
    EXPECT_NE(moved, marked);
    EXPECT_EQ(moved->obstacles.front(), (TargetOutcomeWave::Obstacle{-4, 94, 6, 104}));
}

TEST(TargetOutcomeWave, LayoutCarriesTheRenderedWaveToTheNextRefresh) {
    TargetRowSnapshot row = fixture::continuousRow("r", 0.2, 0.5, 0.8);
    row.outcomeSites = {site(0.3, 2, 1, 0), site(0.6, 0, 1, 2)};
    const std::vector<TargetRowGeometry> first = layoutTargetRows({row}, 400.0, 8.0, 8.0, nullptr);
    const auto wave = targetOutcomeWave(row, first[0], rowBackground);
    ASSERT_NE(wave, nullptr);
    const std::vector<TargetRowGeometry> second = layoutTargetRows({row}, 400.0, 8.0, 8.0, &first);
    EXPECT_EQ(second[0].outcomeWave, wave);
    EXPECT_EQ(targetOutcomeWave(row, second[0], rowBackground), wave);
    // Laid out lower, the frame moves: rendered again.
    const std::vector<TargetRowGeometry> lower = layoutTargetRows({row}, 400.0, 30.0, 8.0, &second);
    EXPECT_NE(targetOutcomeWave(row, lower[0], rowBackground), wave);
}

TEST(TargetOutcomeWave, DamagedSitesDrawWithoutFailing) {
    const TargetRowSnapshot damaged = withSites({
        site(nan, 3, 0, 0),
        site(std::numeric_limits<double>::infinity(), 1, 1, 1),
        site(-0.02, 2, 0, 0),
        site(1.03, 0, 3, 0),
        site(0.4, -5, -5, 2),
        site(0.4, std::numeric_limits<std::int32_t>::max(), 0, 1),
        site(0.1, 5, 0, 0), // after 0.4: the list is not sorted
        site(1e300, 1, 0, 0),
    });
    for (const bool discrete : {false, true}) {
        const auto wave =
            targetOutcomeWave(damaged, frameRow({0, 40, 300, 20}, discrete), rowBackground);
        ASSERT_NE(wave, nullptr);
        for (const std::uint32_t pixel : wave->pixels) {
            ASSERT_EQ(pixel >> 24, 0xFFu);
        }
        // A site just beyond an end still shows the part of its bump inside the frame.
        EXPECT_FALSE(columnIsBackground(*wave, 300));
    }
}

} // namespace
} // namespace tonvik
