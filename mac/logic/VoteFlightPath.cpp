/*
 * Computes the key frames of the vote flight and decides whether it runs at all. The path is
 * sampled in a y-down frame by one function of three phases, each starting where the one before
 * ends, and converted back to the view's own y direction. The text helpers find where the pool
 * count stands, and a prepare text without the marker also skips the flight.
 */
#include "mac/logic/VoteFlightPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonvik::mac {
namespace {

constexpr double kWindUpEnd = 0.15;
constexpr double kEntryEnd = 0.6;
constexpr double kCircleRadius = 11.0;

// The point at s in a y-down frame: a short wind-up away from the pool, the eased flight to
// just below the count, and a closing circle into it.
FlightPoint pointAt(double s, FlightPoint start, FlightPoint target, double k) {
    const double dx = start.x - target.x;
    const double dy = start.y - target.y;
    if (s < kWindUpEnd) {
        // Eases out: a grows from 0 to k, quickly at first, and dx and dy point from target to
        // start, so the mark backs away.
        const double rest = 1.0 - s / kWindUpEnd;
        const double a = k * (1.0 - rest * rest);
        return {start.x + a * dx, start.y + a * dy};
    }
    if (s < kEntryEnd) {
        const FlightPoint windUp{start.x + k * dx, start.y + k * dy};
        const FlightPoint entry{target.x, target.y + kCircleRadius};
        const double b = (s - kWindUpEnd) / (kEntryEnd - kWindUpEnd);
        // Smoothstep has no slope at either end, so the flight starts and arrives gently.
        const double e = b * b * (3.0 - 2.0 * b);
        return {windUp.x + e * (entry.x - windUp.x), windUp.y + e * (entry.y - windUp.y)};
    }
    const double c = (s - kEntryEnd) / (1.0 - kEntryEnd);
    // At c = 0 this is the entry point, 11 below the target; the radius shrinks to 0 over one full
    // turn, so c = 1 lands on the target.
    const double r = kCircleRadius * (1.0 - c * c);
    const double angle = 2.0 * std::numbers::pi * c;
    return {target.x - r * std::sin(angle), target.y + r * std::cos(angle)};
}

} // namespace

std::array<FlightPoint, kVoteFlightPointCount> voteFlightPoints(FlightPoint start,
                                                                FlightPoint target, bool flipped) {
    const double u = flipped ? 1.0 : -1.0;
    const FlightPoint s{start.x, u * start.y};
    const FlightPoint t{target.x, u * target.y};
    // Makes the wind-up 12 long from a distance of 100 up and shorter below: at 50, k is 0.12 and
    // the wind-up 6. The floor also avoids dividing by zero when both points coincide.
    const double k = 12.0 / std::max(std::hypot(s.x - t.x, s.y - t.y), 100.0);
    std::array<FlightPoint, kVoteFlightPointCount> points{};
    for (int i = 0; i < kVoteFlightPointCount; ++i) {
        // 41 points span 40 steps, so the last one has s = 1 exactly; the divisor must follow the
        // point count.
        const FlightPoint p = pointAt(i / 40.0, s, t, k);
        points[static_cast<std::size_t>(i)] = {p.x, u * p.y};
    }
    return points;
}

std::optional<std::string_view> textBeforePoolMarker(std::string_view prepareText) {
    // Searching from index 1 passes over a marker that opens the text. The result is a view into
    // the caller's characters.
    const std::size_t at = prepareText.find(kPoolMarker, 1);
    if (at == std::string_view::npos)
        return std::nullopt;
    return prepareText.substr(0, at);
}

bool voteFlightSkipped(const VoteFlightConditions& c) {
    return c.prepareRangeHidden || c.viewHiddenOrHasHiddenAncestor || !c.windowVisible ||
           c.reduceMotion || !textBeforePoolMarker(c.prepareText);
}

double voteFlightTargetX(double widthOfTextBeforeMarker) {
    return widthOfTextBeforeMarker / 2.0 + 2.0;
}

} // namespace tonvik::mac
