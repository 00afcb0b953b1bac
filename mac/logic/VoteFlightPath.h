#pragma once

// The vote flight: a plus mark winds up at the pressed Vote button, flies into the prepare
// text's pool count and circles into it. The path and when the flight is left out.

#include <array>
#include <optional>
#include <string_view>

namespace tonvik::mac {

struct FlightPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const FlightPoint&) const = default;
};

inline constexpr int kVoteFlightPointCount = 41;
inline constexpr double kVoteFlightSeconds = 0.4;
inline constexpr std::string_view kPoolMarker = " in pool.";

// The animation's key frames from S (the button's centre) to T (the pool count), both in the
// view's coordinates; flipped is the view's own flippedness.
std::array<FlightPoint, kVoteFlightPointCount> voteFlightPoints(FlightPoint start,
                                                                FlightPoint target, bool flipped);

struct VoteFlightConditions {
    bool prepareRangeHidden = false;
    bool viewHiddenOrHasHiddenAncestor = false;
    bool windowVisible = true;
    bool reduceMotion = false;
    std::string_view prepareText;
};

bool voteFlightSkipped(const VoteFlightConditions& conditions);

// The prepare text before " in pool.", when the marker follows at least one character.
std::optional<std::string_view> textBeforePoolMarker(std::string_view prepareText);

// T's x in the prepare field's bounds from the width of the text before the marker.
double voteFlightTargetX(double widthOfTextBeforeMarker);

} // namespace tonvik::mac
