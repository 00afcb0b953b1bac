#include "rows/TargetOutcomeWaveRender.h"

#include "model/DiscretePillOutcomeSupport.h"
#include "rows/RowGeometryMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace tonvik {

namespace {

using rowgeometry::atLeast;
using rowgeometry::atMost;
using rowgeometry::clamped;

struct Rgb {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

struct LeaderStyle {
    Rgb colour;
    double opacity = 0.0;
    Rgb tieMark;
};

// Green (chosen), amber (not chosen), red (dropped).
constexpr std::array<LeaderStyle, 3> leaderStyles{{
    {{77, 151, 107}, 0.553, {179, 218, 192}},
    {{184, 141, 67}, 0.605, {237, 211, 154}},
    {{190, 101, 97}, 0.604, {228, 173, 164}},
}};
constexpr Rgb noLeadColour{161, 171, 176};
constexpr double noLeadOpacity = 0.5873333333333334; // the mean of the three

// How far a site's bump reaches along the axis; a discrete row's pills stand further apart.
constexpr double discreteReach = 0.065;
constexpr double continuousReach = 0.055;
constexpr int shortestMarkedRun = 9;
constexpr int markSpacing = 7;

// Which colour leads a set of votes, by how much. Green wins ties, then amber.
struct Lead {
    std::size_t leader = 0;
    double count = 0.0;
    double margin = 0.0; // over the larger of the other two
};

Lead leadOf(double green, double amber, double red) {
    std::size_t leader = amber > green ? 1 : 0;
    if (red > std::max(green, amber)) {
        leader = 2;
    }
    const std::array<double, 3> votes{green, amber, red};
    const double others = leader == 0   ? std::max(amber, red)
                          : leader == 1 ? std::max(green, red)
                                        : std::max(green, amber);
    return {leader, votes[leader], votes[leader] - others};
}

struct Column {
    double green = 0.0;
    double amber = 0.0;
    double red = 0.0;
    double coverage = 0.0;
    double strength = 0.0;
    double crest = 0.0; // the row of the wave's top edge
    int ties = 0;       // 1 green, 2 amber, 4 red
};

double raisedCosine(double t, double radius) {
    const double distance = std::fabs(t);
    return distance < radius ? 0.5 + 0.5 * std::cos(std::numbers::pi * distance / radius) : 0.0;
}

double siteStrength(const TargetRowOutcomeSite& site, bool discrete) {
    const double g = site.green;
    const double a = site.amber;
    const double d = site.red;
    const Lead lead = leadOf(g, a, d);
    if (discrete && lead.leader != 1 && lead.margin > 0.0) {
        return std::fabs(discretePillOutcomeSupport(site.green, site.amber, site.red));
    }
    return (0.35 * lead.count + 0.65 * lead.margin) / (g + 1.0 + a + d);
}

// One bump per site, in list order; towards a neighbour a bump reaches at most to it. On a
// continuous row the colours still reach the full distance, as the pill suggestions weigh them.
void accumulateSites(const TargetOutcomeWave& wave, double reach, std::vector<Column>& columns) {
    const std::vector<TargetRowOutcomeSite>& sites = wave.sites;
    const double last = wave.width - 1;
    for (std::size_t j = 0; j < sites.size(); ++j) {
        const TargetRowOutcomeSite& site = sites[j];
        const double p = site.position;
        if (!std::isfinite(p)) {
            continue; // a damaged site draws nothing
        }
        const double left = j > 0 ? atMost(p - sites[j - 1].position, reach) : reach;
        const double right =
            j + 1 < sites.size() ? atMost(sites[j + 1].position - p, reach) : reach;
        const double strength = siteStrength(site, wave.discrete);
        // Bounded before they become indexes: a site far beyond the ends covers no column.
        const double first = atLeast(std::ceil((p - reach) * last), 0.0);
        const double end = atMost(std::floor((p + reach) * last), last);
        for (double c = first; c <= end; ++c) {
            const double t = c / last - p;
            const double b = raisedCosine(t, t < 0.0 ? left : right);
            const double colourBump = wave.discrete ? b : raisedCosine(t, reach);
            Column& column = columns[static_cast<std::size_t>(c)];
            column.green += colourBump * site.green;
            column.amber += colourBump * site.amber;
            column.red += colourBump * site.red;
            column.coverage += b;
            column.strength += b * strength;
        }
    }
}

double blend(double from, double to, double amount) {
    return std::round(from + (to - from) * amount);
}

Rgb unpack(std::uint32_t pixel) {
    return {static_cast<double>(pixel >> 16 & 0xFF), static_cast<double>(pixel >> 8 & 0xFF),
            static_cast<double>(pixel & 0xFF)};
}

std::uint32_t pack(const Rgb& c) {
    return 0xFF000000u | static_cast<std::uint32_t>(c.red) << 16 |
           static_cast<std::uint32_t>(c.green) << 8 | static_cast<std::uint32_t>(c.blue);
}

Rgb blend(const Rgb& from, const Rgb& to, double amount) {
    return {blend(from.red, to.red, amount), blend(from.green, to.green, amount),
            blend(from.blue, to.blue, amount)};
}

// The numbers every column of one wave shares.
struct WaveShape {
    double baseBand = 0.0;   // how high a column without strength stands
    double endFade = 0.0;    // columns over which a run fades in and out
    double bottomFade = 0.0; // rows over which the fill fades towards the bottom
};

// How far into a run the column is, eased: 0 at a run's open end, 1 inside.
double runEdgeFade(int j, int start, int end, int width, double fade) {
    const double e1 = start == 0 ? 1.0 : ((j - start) + 0.5) / fade;
    const double e2 = end == width ? 1.0 : ((end - j) - 0.5) / fade;
    const double e = clamped(std::min(e1, e2), 0.0, 1.0);
    return e * e * (3.0 - 2.0 * e);
}

int tieFlags(const Lead& lead, const Column& column) {
    const double tolerance = lead.count * 1e-9;
    if (!(lead.count > 0.0) || lead.margin > tolerance) {
        return 0;
    }
    return (lead.count - column.green <= tolerance ? 1 : 0) |
           (lead.count - column.amber <= tolerance ? 2 : 0) |
           (lead.count - column.red <= tolerance ? 4 : 0);
}

void paintColumnPixels(TargetOutcomeWave& wave, int j, double crest, const Rgb& colour,
                       double opacity, double smooth, const WaveShape& shape) {
    const int height = wave.height;
    const int top = std::max(static_cast<int>(std::floor(crest)), 1);
    if (top > height) {
        return;
    }
    const Rgb background = unpack(wave.background);
    for (int i = top - 1; i < height; ++i) {
        const double yc = i + 0.5;
        const double edge = clamped(yc - crest + 0.5, 0.0, 1.0);
        const double q = (height - 1 - i) / shape.bottomFade;
        const double depth = q < 0.0 ? 1.0 : 1.0 - std::min(q, 1.0);
        const double fill = opacity * edge * (1.0 - 0.78 * depth);
        const double crestLine = 1.25 - std::fabs(yc - crest);
        const double crestAlpha = crestLine < 0.0 ? 0.0 : std::min(crestLine, 1.0) * 0.872;
        const double alpha = smooth * ((1.0 - crestAlpha) * fill + crestAlpha);
        wave.pixels[static_cast<std::size_t>(i) * static_cast<std::size_t>(wave.width) +
                    static_cast<std::size_t>(j)] = pack(blend(background, colour, alpha));
    }
}

void paintColumn(TargetOutcomeWave& wave, Column& column, int j, int start, int end,
                 const WaveShape& shape) {
    const Lead lead = leadOf(column.green, column.amber, column.red);
    double k = clamped(column.coverage, 0.0, 1.0) * (0.35 * lead.count + 0.65 * lead.margin) /
               (column.green + 1.0 + column.amber + column.red);
    if (wave.discrete) {
        k = atMost(k, column.strength);
    }
    k = clamped(k, 0.0, 1.0); // only damaged vote counts leave [0, 1]
    const double height = wave.height;
    column.crest = height - shape.baseBand - (height - 2.0 - shape.baseBand) * k;
    const double smooth = runEdgeFade(j, start, end, wave.width, shape.endFade);

    const double saturation =
        lead.count == 0.0 ? 0.0 : clamped(2.0 * lead.margin / lead.count, 0.0, 1.0);
    const LeaderStyle& style = leaderStyles[lead.leader];
    const Rgb colour = blend(noLeadColour, style.colour, saturation);
    const double opacity = noLeadOpacity + saturation * (style.opacity - noLeadOpacity);
    if (smooth > 0.8) {
        column.ties = tieFlags(lead, column);
    }
    paintColumnPixels(wave, j, column.crest, colour, opacity, smooth, shape);
}

void paintRuns(TargetOutcomeWave& wave, double reach, std::vector<Column>& columns) {
    const double height = wave.height;
    const WaveShape shape{std::min(height - 2.0, 10.0),
                          std::min(reach * (wave.width - 1) * 0.5, 7.0),
                          std::min(0.65 * height, 40.0)};
    const int width = wave.width;
    for (int start = 0; start < width;) {
        int end = start;
        while (end < width && columns[static_cast<std::size_t>(end)].coverage > 0.0) {
            ++end;
        }
        for (int j = start; j < end; ++j) {
            paintColumn(wave, columns[static_cast<std::size_t>(j)], j, start, end, shape);
        }
        start = end == start ? start + 1 : end;
    }
}

struct Mark {
    int x = 0;
    int row = 0;
};

bool obstructed(const std::vector<TargetOutcomeWave::Obstacle>& obstacles, double x, double y) {
    return std::any_of(obstacles.begin(), obstacles.end(),
                       [&](const TargetOutcomeWave::Obstacle& o) {
                           return o.left <= x && x <= o.right && o.top <= y && y <= o.bottom;
                       });
}

void paintMark(TargetOutcomeWave& wave, const Mark& mark, const Rgb& colour) {
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const int x = mark.x + dx;
            const int y = mark.row + dy;
            if (x < 0 || x >= wave.width || y < 0 || y >= wave.height) {
                continue;
            }
            std::uint32_t& pixel =
                wave.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(wave.width) +
                            static_cast<std::size_t>(x)];
            const double coverage = 3.15 - std::sqrt(static_cast<double>(dx * dx + dy * dy));
            const double amount = coverage < 0.0 ? 0.0 : std::min(coverage, 1.0) * 0.91;
            Rgb painted = blend(unpack(pixel), colour, amount);
            if (dx == -1 && dy == -1) {
                painted = blend(painted, Rgb{255, 255, 255}, 0.48); // the highlight
            }
            pixel = pack(painted);
        }
    }
}

// The marks of candidate column x (the k-th step away from the run's centre), below the
// highest crest over its nine columns, added until `target` marks are found.
void addColumnMarks(const TargetOutcomeWave& wave, const std::vector<Column>& columns, int x, int k,
                    std::size_t target, std::array<Mark, 6>& marks, std::size_t& count) {
    double highestCrest = 0.0;
    for (int c = x - 4; c <= x + 4; ++c) {
        highestCrest = std::max(highestCrest, columns[static_cast<std::size_t>(c)].crest);
    }
    const int lowestRow = wave.height - 6;
    const double stagger = k % 2 == 1 ? 3.5 : 0.0;
    const int firstRow =
        std::min(lowestRow, static_cast<int>(std::ceil(highestCrest + 5.0 + stagger)));
    for (int row = firstRow; row <= firstRow + 2 * markSpacing && row <= lowestRow;
         row += markSpacing) {
        if (count < target && !(highestCrest + 4.0 > row) && !obstructed(wave.obstacles, x, row)) {
            marks[count++] = {x, row};
        }
    }
}

// Up to `target` marks along the run [start, last], in columns stepping out from 0.66 of the
// run by seven in both directions; a column needs four columns of the run on either side.
std::size_t placeMarks(const TargetOutcomeWave& wave, const std::vector<Column>& columns, int start,
                       int last, std::size_t target, std::array<Mark, 6>& marks) {
    const int center = start + static_cast<int>((last - start + 1) * 0.66);
    std::size_t count = 0;
    for (int k = 0; k <= 7; ++k) {
        for (const int side : {1, -1}) {
            const int x = center + side * markSpacing * k;
            if ((k > 0 || side > 0) && x - 4 >= start && x + 4 <= last) {
                addColumnMarks(wave, columns, x, k, target, marks, count);
            }
        }
    }
    return count;
}

// Dotted marks in the tied colours along every long enough run of equally tied columns; a
// strongly voted run gets two marks per colour.
void markTiedRun(TargetOutcomeWave& wave, const std::vector<Column>& columns, int start, int last,
                 int flags) {
    wave.hasMarks = true;
    std::array<const Rgb*, 3> colours{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < leaderStyles.size(); ++i) {
        if (flags & (1 << i)) {
            colours[n++] = &leaderStyles[i].tieMark;
        }
    }
    bool strong = false;
    for (int c = start; c <= last; ++c) {
        const Column& column = columns[static_cast<std::size_t>(c)];
        strong = strong || std::max({column.green, column.amber, column.red}) > 1.000000001;
    }
    std::array<Mark, 6> marks{};
    const std::size_t found = placeMarks(wave, columns, start, last, strong ? 2 * n : n, marks);
    // Whole sets of colours only, so no colour shows more often than another.
    for (std::size_t m = 0; m < found / n * n; ++m) {
        paintMark(wave, marks[m], *colours[m % n]);
    }
}

void paintTieMarks(TargetOutcomeWave& wave, const std::vector<Column>& columns) {
    const int width = wave.width;
    for (int start = 0; start < width;) {
        const int flags = columns[static_cast<std::size_t>(start)].ties;
        int last = start;
        while (last + 1 < width && columns[static_cast<std::size_t>(last + 1)].ties == flags) {
            ++last;
        }
        if (flags != 0 && last - start + 1 >= shortestMarkedRun) {
            markTiedRun(wave, columns, start, last, flags);
        }
        start = last + 1;
    }
}

} // namespace

void renderTargetOutcomeWave(TargetOutcomeWave& wave) {
    wave.pixels.assign(static_cast<std::size_t>(wave.width) * static_cast<std::size_t>(wave.height),
                       wave.background);
    wave.hasMarks = false;
    const double reach = wave.discrete ? discreteReach : continuousReach;
    std::vector<Column> columns(static_cast<std::size_t>(wave.width));
    accumulateSites(wave, reach, columns);
    paintRuns(wave, reach, columns);
    paintTieMarks(wave, columns);
}

} // namespace tonvik
