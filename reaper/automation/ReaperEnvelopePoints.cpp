/*
 * Edits an envelope's points through REAPER's functions, using the Ex form of each when it is
 * offered and the plain form otherwise. Restoring builds on the other steps: it clears the
 * envelope, inserts the points unsorted, sorts once, then takes a snapshot and compares it with
 * the points asked for. Indices shift when a point is deleted, so deletions run from the highest
 * index down. Nothing is rolled back on failure: after false from an editing function, the
 * envelope may already be partly changed.
 */
#include "reaper/automation/ReaperEnvelopePoints.h"

#include "reaper/NativeOperation.h"

#include <algorithm>
#include <bit>

namespace tonvik {

namespace {

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// None when neither form is offered, REAPER answers false or the guard is lost, so a half-filled
// point never leaves this function.
std::optional<EnvelopePointSnapshot> readPoint(const NativeOperation& operation,
                                               TrackEnvelope* envelope, int index) {
    const auto getEx = reaperapi::fetch<reaperapi::GetEnvelopePointEx>(operation.api());
    const auto get = reaperapi::fetch<reaperapi::GetEnvelopePoint>(operation.api());
    EnvelopePointSnapshot point;
    int shape = 0;
    // When the Ex form is there its answer is final: a failure is not retried with the plain form.
    // The plain form has no automation item argument.
    const bool read = getEx != nullptr
                          ? getEx(envelope, reaperapi::kEnvelopeItself, index, &point.time,
                                  &point.value, &shape, &point.tension, &point.selected)
                          : get != nullptr && get(envelope, index, &point.time, &point.value,
                                                  &shape, &point.tension, &point.selected);
    point.shape = shape;
    return read && operation.current() ? std::optional(point) : std::nullopt;
}

bool deletePoint(const NativeOperation& operation, TrackEnvelope* envelope, int index) {
    const auto deleteEx = reaperapi::fetch<reaperapi::DeleteEnvelopePointEx>(operation.api());
    const auto deletePlain = reaperapi::fetch<reaperapi::DeleteEnvelopePoint>(operation.api());
    const bool deleted = deleteEx != nullptr
                             ? deleteEx(envelope, reaperapi::kEnvelopeItself, index)
                             : deletePlain != nullptr && deletePlain(envelope, index);
    // False does not prove the point is still there: the deletion may have succeeded and the guard
    // been lost afterwards.
    return deleted && operation.current();
}

// The same points in time order; REAPER's sort may put points with equal times in any order,
// so those compare as a set.
bool samePointsInTimeOrder(const std::vector<EnvelopePointSnapshot>& restored,
                           const std::vector<EnvelopePointSnapshot>& points) {
    // Besides ruling out a mismatch, equal sizes keep the is_permutation below within restored, as
    // it reads as many elements there as the run has.
    if (restored.size() != points.size()) {
        return false;
    }
    // Walks points in runs of equal time. Times 1, 2, 2, 3 give three runs, compared with
    // restored[0], restored[1..2] and restored[3]. The given points must already be in time order:
    // times 2, 1 read back as 1, 2 and fail.
    for (auto run = points.begin(); run != points.end();) {
        // Comparing bits lets the run include its own first point even when the time is NaN; with
        // a plain != the run would be empty and the loop would not advance.
        const auto end = std::find_if(run, points.end(), [&](const EnvelopePointSnapshot& point) {
            return !sameBits(point.time, run->time);
        });
        const auto from = restored.begin() + (run - points.begin());
        // Uses the operator== below, so value, shape, tension and selection must match too, and
        // duplicates must occur equally often.
        if (!std::is_permutation(run, end, from)) {
            return false;
        }
        run = end;
    }
    return true;
}

// One form is enough, because the functions here fall back from Ex to plain.
template <typename Ex, typename Plain> bool offersEither(const reaper_plugin_info_t& api) {
    return reaperapi::fetch<Ex>(api) != nullptr || reaperapi::fetch<Plain>(api) != nullptr;
}

} // namespace

bool operator==(const EnvelopePointSnapshot& a, const EnvelopePointSnapshot& b) {
    return sameBits(a.time, b.time) && sameBits(a.value, b.value) && a.shape == b.shape &&
           sameBits(a.tension, b.tension) && a.selected == b.selected;
}

// An empty envelope gives 0, not none. The null check here also covers the functions that count
// first; inserting and sorting have no such check, so their callers must pass an envelope.
std::optional<int> countEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope) {
    const auto countEx = reaperapi::fetch<reaperapi::CountEnvelopePointsEx>(operation.api());
    const auto count = reaperapi::fetch<reaperapi::CountEnvelopePoints>(operation.api());
    if (envelope == nullptr || (countEx == nullptr && count == nullptr)) {
        return std::nullopt;
    }
    const int points =
        countEx != nullptr ? countEx(envelope, reaperapi::kEnvelopeItself) : count(envelope);
    // A negative count is taken as a failure rather than as an empty envelope.
    return operation.current() && points >= 0 ? std::optional(points) : std::nullopt;
}

// Reads point by point: a count REAPER misreports costs no more memory than the points read.
std::optional<std::vector<EnvelopePointSnapshot>>
snapshotEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope) {
    const std::optional<int> count = countEnvelopePoints(operation, envelope);
    if (!count) {
        return std::nullopt;
    }
    std::vector<EnvelopePointSnapshot> points;
    for (int index = 0; index < *count; ++index) {
        const std::optional<EnvelopePointSnapshot> point = readPoint(operation, envelope, index);
        // One unreadable point discards the whole snapshot; a shorter one would lose points when
        // restored.
        if (!point) {
            return std::nullopt;
        }
        points.push_back(*point);
    }
    return points;
}

bool clearEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope) {
    const std::optional<int> count = countEnvelopePoints(operation, envelope);
    if (!count) {
        return false;
    }
    // Deleting index 2 of three points leaves 0 and 1 in place. Going upwards, deleting 0 would
    // move the old point 1 to index 0 and the next step would skip it.
    for (int index = *count - 1; index >= 0; --index) {
        if (!deletePoint(operation, envelope, index)) {
            return false;
        }
    }
    // Reached for an empty envelope as well, so clearing one still needs a working sort function.
    return sortEnvelopePoints(operation, envelope);
}

bool deleteEnvelopePointsInRange(const NativeOperation& operation, TrackEnvelope* envelope,
                                 double start, double end) {
    const std::optional<int> count = countEnvelopePoints(operation, envelope);
    if (!count) {
        return false;
    }
    for (int index = *count - 1; index >= 0; --index) {
        const std::optional<EnvelopePointSnapshot> point = readPoint(operation, envelope, index);
        if (!point) {
            return false;
        }
        // With points at 1, 2, 3, 4 and the range 2 to 3, indices 2 and 1 are deleted while 3 and
        // 0 stay. A NaN time fails both comparisons and is kept; a start after the end deletes
        // nothing.
        if (start <= point->time && point->time <= end &&
            !deletePoint(operation, envelope, index)) {
            return false;
        }
    }
    return true;
}

bool insertEnvelopePoint(const NativeOperation& operation, TrackEnvelope* envelope,
                         const EnvelopePointSnapshot& point) {
    const auto insertEx = reaperapi::fetch<reaperapi::InsertEnvelopePointEx>(operation.api());
    const auto insert = reaperapi::fetch<reaperapi::InsertEnvelopePoint>(operation.api());
    // Tells REAPER to leave the order alone, so a series of insertions needs one sort at the end.
    // REAPER takes the flag by pointer, hence the variable.
    bool noSort = true;
    const bool inserted =
        insertEx != nullptr
            ? insertEx(envelope, reaperapi::kEnvelopeItself, point.time, point.value, point.shape,
                       point.tension, point.selected, &noSort)
            : insert != nullptr && insert(envelope, point.time, point.value, point.shape,
                                          point.tension, point.selected, &noSort);
    return inserted && operation.current();
}

bool sortEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope) {
    const auto sortEx = reaperapi::fetch<reaperapi::Envelope_SortPointsEx>(operation.api());
    const auto sort = reaperapi::fetch<reaperapi::Envelope_SortPoints>(operation.api());
    const bool sorted = sortEx != nullptr ? sortEx(envelope, reaperapi::kEnvelopeItself)
                                          : sort != nullptr && sort(envelope);
    return sorted && operation.current();
}

bool envelopePointsRestorable(const reaper_plugin_info_t& api) {
    using namespace reaperapi;
    return offersEither<CountEnvelopePointsEx, CountEnvelopePoints>(api) &&
           offersEither<GetEnvelopePointEx, GetEnvelopePoint>(api) &&
           offersEither<DeleteEnvelopePointEx, DeleteEnvelopePoint>(api) &&
           offersEither<InsertEnvelopePointEx, InsertEnvelopePoint>(api) &&
           offersEither<Envelope_SortPointsEx, Envelope_SortPoints>(api);
}

bool restoreEnvelopePoints(const NativeOperation& operation, TrackEnvelope* envelope,
                           const std::vector<EnvelopePointSnapshot>& points) {
    // Asked before anything is deleted; otherwise a missing insert function would show up only
    // once the old points were gone.
    if (!envelopePointsRestorable(operation.api())) {
        return false;
    }
    if (!clearEnvelopePoints(operation, envelope)) {
        return false;
    }
    for (const EnvelopePointSnapshot& point : points) {
        if (!insertEnvelopePoint(operation, envelope, point)) {
            return false;
        }
    }
    if (!sortEnvelopePoints(operation, envelope)) {
        return false;
    }
    // Reading back catches what the return values do not show, such as a value REAPER stored
    // differently from the one passed in.
    const std::optional<std::vector<EnvelopePointSnapshot>> restored =
        snapshotEnvelopePoints(operation, envelope);
    return restored && samePointsInTimeOrder(*restored, points);
}

} // namespace tonvik
