/*
 * Reads the value and automation of an envelope and writes one value over a time window. REAPER
 * stores points in a raw scale, so reads evaluate the envelope and convert from its scaling mode,
 * while writes convert to it first. A write goes through refusals, readings of the old course,
 * conversion, removal of points, insertion and sorting, in that order, so that what can be refused
 * early costs no points. The NativeOperation passed along is asked after host calls whether it is
 * still current, and results gathered after it lapsed are dropped.
 */
#include "reaper/automation/ReaperEnvelope.h"

#include "reaper/NativeOperation.h"
#include "reaper/automation/ReaperEnvelopePoints.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace tonvik {

namespace {

constexpr std::size_t kEnvelopeChunkBuffer = 32768;
constexpr std::size_t kGuidBuffer = 128;
// Within the window the value takes over at most this long after its start and before its end.
constexpr double kBoundaryEdgeSeconds = 1e-9;

// Whether a line of the envelope's chunk is a point or an automation item.
bool chunkHoldsAutomation(const NativeOperation& operation, TrackEnvelope* envelope) {
    const auto getChunk = reaperapi::fetch<reaperapi::GetEnvelopeStateChunk>(operation.api());
    if (getChunk == nullptr) {
        return false;
    }
    std::vector<char> buffer(kEnvelopeChunkBuffer, '\0');
    const bool read = getChunk(envelope, buffer.data(), static_cast<int>(buffer.size()), false);
    if (!read || !operation.current()) {
        return false;
    }
    // The stream below takes the buffer as a C string, so the last byte is forced to zero to keep
    // the reading inside it.
    buffer.back() = '\0';
    std::istringstream lines(buffer.data());
    for (std::string line; std::getline(lines, line);) {
        // The space belongs to the match: a line such as "PT 0 1 0" counts, a longer word that
        // merely begins with PT does not.
        if (line.starts_with("PT ") || line.starts_with("AI ")) {
            return true;
        }
    }
    return false;
}

// REAPER's raw value at the time; none when it is not a number.
std::optional<double> rawValueAtTime(const NativeOperation& operation, TrackEnvelope* envelope,
                                     double time) {
    const auto evaluate = reaperapi::fetch<reaperapi::Envelope_Evaluate>(operation.api());
    if (evaluate == nullptr) {
        return std::nullopt;
    }
    // Starts as NaN so that a call that writes nothing is caught by the finite check instead of
    // passing for a value of zero.
    double raw = std::numeric_limits<double>::quiet_NaN();
    // Only the value is asked for; the three null pointers stand for the derivatives, which are
    // not needed here.
    evaluate(envelope, time, 0.0, 0, &raw, nullptr, nullptr, nullptr);
    return operation.current() && std::isfinite(raw) ? std::optional(raw) : std::nullopt;
}

// The envelope's scaling mode, with the conversion of the given direction.
template <typename Scale>
std::optional<double> scaled(const NativeOperation& operation, TrackEnvelope* envelope,
                             double value) {
    const auto mode = reaperapi::fetch<reaperapi::GetEnvelopeScalingMode>(operation.api());
    const auto scale = reaperapi::fetch<Scale>(operation.api());
    if (mode == nullptr || scale == nullptr) {
        return std::nullopt;
    }
    // The mode is read from the envelope for each conversion, because the same number means
    // different things under different modes. With mode 0 the value passes unchanged; with fader
    // scaling it does not.
    const int scalingMode = mode(envelope);
    if (!operation.current()) {
        return std::nullopt;
    }
    const double result = scale(scalingMode, value);
    return operation.current() && std::isfinite(result) ? std::optional(result) : std::nullopt;
}

bool insertAll(const NativeOperation& operation, TrackEnvelope* envelope,
               const std::vector<EnvelopePointSnapshot>& points) {
    // Stops at the first point that fails; those before it stay inserted. Sorting is left to the
    // caller, once all points are in.
    return std::all_of(points.begin(), points.end(), [&](const EnvelopePointSnapshot& point) {
        return insertEnvelopePoint(operation, envelope, point);
    });
}

bool writeListenWindow(const NativeOperation& operation, TrackEnvelope* envelope, double start,
                       double end, std::optional<double> rawStart, std::optional<double> rawEnd,
                       double raw) {
    // Both end values are checked before the deletion is tried, so a failed reading leaves the
    // points alone.
    if (!rawStart || !rawEnd || !deleteEnvelopePointsInRange(operation, envelope, start, end)) {
        return false;
    }
    // The quarter keeps the four points in order in tiny windows. From 10 to 12 s the edge is
    // min(0.5, 1e-9) = 1e-9 s; in a window 2e-9 s long it is 0.5e-9 s, which leaves the inner
    // points 1e-9 s apart.
    const double edge = std::min((end - start) * 0.25, kBoundaryEdgeSeconds);
    return insertAll(operation, envelope,
                     {{start, *rawStart}, {start + edge, raw}, {end - edge, raw}, {end, *rawEnd}});
}

} // namespace

bool envelopeHasAutomationData(const NativeOperation& operation, TrackEnvelope* envelope) {
    const reaper_plugin_info_t& api = operation.api();
    const auto countEx = reaperapi::fetch<reaperapi::CountEnvelopePointsEx>(api);
    const auto count = reaperapi::fetch<reaperapi::CountEnvelopePoints>(api);
    const auto items = reaperapi::fetch<reaperapi::CountAutomationItems>(api);
    if (envelope == nullptr) {
        return false;
    }
    if (count == nullptr || items == nullptr) {
        return true;
    }
    // One return serves two exits: a count above zero gives true while the operation is current,
    // and a lapsed operation gives false whatever was counted. Callers must therefore check the
    // operation before they take false as "no automation".
    if (countEx != nullptr &&
        (countEx(envelope, reaperapi::kEnvelopeItself) > 0 || !operation.current())) {
        return operation.current();
    }
    if (count(envelope) > 0 || !operation.current() || items(envelope) > 0 ||
        !operation.current()) {
        return operation.current();
    }
    // Reached only when every count gave zero; the chunk text is the last place to look.
    return chunkHoldsAutomation(operation, envelope);
}

bool envelopeFreeOfAutomationItems(const NativeOperation& operation, TrackEnvelope* envelope) {
    const auto items = reaperapi::fetch<reaperapi::CountAutomationItems>(operation.api());
    if (envelope == nullptr || items == nullptr) {
        return false;
    }
    // An unknown count refuses here, whereas envelopeHasAutomationData assumes automation when it
    // cannot count. Each answers on the side that protects existing automation.
    const int count = items(envelope);
    return operation.current() && count == 0;
}

std::string envelopeGuid(const NativeOperation& operation, TrackEnvelope* envelope) {
    const auto getString = reaperapi::fetch<reaperapi::GetSetEnvelopeInfo_String>(operation.api());
    if (envelope == nullptr || getString == nullptr) {
        return {};
    }
    std::array<char, kGuidBuffer> guid{};
    // The false asks REAPER to fill the buffer rather than to set the GUID from it.
    const bool read = getString(envelope, "GUID", guid.data(), false);
    guid.back() = '\0';
    return read && operation.current() ? std::string(guid.data()) : std::string();
}

std::optional<double> envelopeValueAtTime(const NativeOperation& operation, TrackEnvelope* envelope,
                                          double time) {
    const std::optional<double> raw = rawValueAtTime(operation, envelope, time);
    return raw ? scaled<reaperapi::ScaleFromEnvelopeMode>(operation, envelope, *raw) : std::nullopt;
}

std::optional<double> currentEnvelopeReadTime(const NativeOperation& operation) {
    const reaper_plugin_info_t& api = operation.api();
    const auto cursor = reaperapi::fetch<reaperapi::GetCursorPosition>(api);
    const auto playState = reaperapi::fetch<reaperapi::GetPlayState>(api);
    const auto playPosition = reaperapi::fetch<reaperapi::GetPlayPosition>(api);
    if (cursor == nullptr || !operation.current()) {
        return std::nullopt;
    }
    // Without the two play functions the edit cursor is used. The cursor function itself is
    // required even during playback.
    const bool playing = playState != nullptr && playPosition != nullptr &&
                         (playState() & reaperapi::kPlayStatePlaying) != 0;
    if (!operation.current()) {
        return std::nullopt;
    }
    const double time = playing ? playPosition() : cursor();
    if (!operation.current() || !std::isfinite(time)) {
        return std::nullopt;
    }
    return time;
}

std::optional<double> envelopeValueAtCurrentProjectPosition(const reaper_plugin_info_t& api,
                                                            TrackEnvelope* envelope,
                                                            HostAdapter* adapter) {
    // Opens its own operation, for callers that hold only the API and adapter; the time and the
    // value are then read under the same one.
    const NativeOperation operation(api, adapter);
    if (envelope == nullptr) {
        return std::nullopt;
    }
    const std::optional<double> time = currentEnvelopeReadTime(operation);
    return time ? envelopeValueAtTime(operation, envelope, *time) : std::nullopt;
}

bool writeEnvelopeBoundaryPoints(const NativeOperation& operation, TrackEnvelope* envelope,
                                 double start, double end, double value,
                                 AutomationTargetPolicy policy) {
    const bool listenWindow = policy == AutomationTargetPolicy::writeListenWindow;
    // All of these refusals come before the first change to the envelope. The comparison start <
    // end also rejects an empty window.
    if (!operation.current() || envelope == nullptr ||
        (!listenWindow && policy != AutomationTargetPolicy::replaceAutomation) ||
        !std::isfinite(start) || !std::isfinite(end) || !(start < end) || !std::isfinite(value) ||
        !envelopeFreeOfAutomationItems(operation, envelope)) {
        return false;
    }
    std::optional<double> rawStart;
    std::optional<double> rawEnd;
    if (listenWindow) {
        // Must be read while the old points still exist, since deleting them changes what the
        // envelope evaluates to. The values stay raw and go back without conversion. A missing one
        // is refused later, in writeListenWindow.
        rawStart = rawValueAtTime(operation, envelope, start);
        rawEnd = operation.current() ? rawValueAtTime(operation, envelope, end) : std::nullopt;
    }
    // Converted before anything is deleted, so a value that has no finite raw form leaves the
    // envelope as it was.
    const std::optional<double> raw =
        operation.current() ? scaled<reaperapi::ScaleToEnvelopeMode>(operation, envelope, value)
                            : std::nullopt;
    if (!raw) {
        return false;
    }
    // The replace branch inserts only after clearing succeeded. For a window from 10 to 12 s it
    // leaves two points with the same raw value, one at each end.
    const bool written =
        listenWindow ? writeListenWindow(operation, envelope, start, end, rawStart, rawEnd, *raw)
                     : clearEnvelopePoints(operation, envelope) &&
                           insertAll(operation, envelope, {{start, *raw}, {end, *raw}});
    // Sorting runs only when all points went in, and a sort that fails makes the whole write
    // report failure.
    return written && sortEnvelopePoints(operation, envelope) && operation.current();
}

} // namespace tonvik
