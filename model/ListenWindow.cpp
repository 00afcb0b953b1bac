/*
 * Validates, labels and compares listen windows with stateless functions that can be called in any
 * order.
 */
#include "model/ListenWindow.h"

#include <cmath>

namespace tonvik {

bool validListenTimeRange(const ListenTimeRange& range) {
    // The finite checks matter for infinities, which could pass the ordering test alone; the
    // strict comparison refuses an empty range, so 2.0 to 2.0 is invalid.
    return std::isfinite(range.start) && std::isfinite(range.end) && range.start < range.end;
}

std::string_view listenWindowSourceName(ListenWindowSource source) {
    switch (source) {
    case ListenWindowSource::timeSelection:
        return "time selection";
    case ListenWindowSource::loopPoints:
        return "loop points";
    // Any other source, even a value outside the enum, gets this generic label.
    default:
        return "Listen window";
    }
}

bool sameResolvedListenWindow(const ResolvedListenWindow& a, const ResolvedListenWindow& b) {
    // Compares exactly, without tolerance: two windows with equal start and end still differ when
    // their source, source range or render cap does.
    return a.source == b.source && a.sourceStart == b.sourceStart && a.sourceEnd == b.sourceEnd &&
           a.start == b.start && a.end == b.end && a.renderCapSeconds == b.renderCapSeconds &&
           a.truncatedByRenderCap == b.truncatedByRenderCap;
}

} // namespace tonvik
