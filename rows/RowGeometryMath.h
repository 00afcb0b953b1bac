#pragma once

#include <cmath>

// Bounds for the row geometry that also hold for NaN: a NaN never passes a bound and gives
// the bound itself, so no NaN from a damaged snapshot or a pointer event reaches a comparison
// sort or an integer conversion.
namespace tonvik::rowgeometry {

inline double atLeast(double value, double low) {
    return value > low ? value : low;
}
inline double atMost(double value, double high) {
    return value < high ? value : high;
}

// Into [low, high]; NaN gives low, and low wins when high is below it.
inline double clamped(double value, double low, double high) {
    return std::isnan(value) ? low : atLeast(atMost(value, high), low);
}

// A normalized coordinate as the rows place it: non-finite is 0, the rest clamped to [0, 1].
inline double sanitisedCoordinate(double coordinate) {
    return std::isfinite(coordinate) ? clamped(coordinate, 0.0, 1.0) : 0.0;
}

// (x - left) / width clamped to [0, 1]; 0 for a track without width or a NaN point.
inline double coordinateOnTrack(double x, double left, double width) {
    return width > 0.0 ? clamped((x - left) / width, 0.0, 1.0) : 0.0;
}

} // namespace tonvik::rowgeometry
