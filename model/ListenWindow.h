#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tonvik {

// A stretch of project time in seconds.
struct ListenTimeRange {
    double start = 0.0;
    double end = 0.0;

    bool operator==(const ListenTimeRange&) const = default;
};

// True when both ends are finite and start lies before end.
bool validListenTimeRange(const ListenTimeRange& range);

enum class ListenWindowSource : std::int32_t {
    timeSelection = 0,
    loopPoints = 1,
    listenWindow = 2,
};

// "time selection", "loop points", and "Listen window" for any other value.
std::string_view listenWindowSourceName(ListenWindowSource source);

// The Listen window: where it was taken from, the source span, and the rendered span
// (start to end), cut to the render cap.
struct ResolvedListenWindow {
    ListenWindowSource source = ListenWindowSource::timeSelection;
    double sourceStart = 0.0;
    double sourceEnd = 0.0;
    double start = 0.0;
    double end = 0.0;
    double renderCapSeconds = 0.0;
    bool truncatedByRenderCap = false;
};

// True when all seven fields are equal (doubles by ordinary floating equality).
bool sameResolvedListenWindow(const ResolvedListenWindow& a, const ResolvedListenWindow& b);

// The two places a Listen window can be taken from; either may be empty or reversed.
struct ListenWindowCandidates {
    std::optional<ListenTimeRange> timeSelection;
    std::optional<ListenTimeRange> loopRange;

    bool operator==(const ListenWindowCandidates&) const = default;
};

} // namespace tonvik
