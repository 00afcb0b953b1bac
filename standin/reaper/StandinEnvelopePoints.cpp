// Points and automation items of the simulated host's envelopes. Points keep every bit of
// what they are given; a sort is stable and puts points whose time is not a number last.
//
// Envelope_Evaluate reads the points in time order: before the first point its value, after
// the last the last one's; between two points, a square point (shape 1) holds its value and
// every other shape runs in a straight line to the next point. An envelope without points
// holds its default value. Automation items are not evaluated.

#include "standin/reaper/StandinEnvelopes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>

namespace tonvik::standin {

namespace {

// The points of the envelope (item -1) or of one of its automation items; null for none.
std::vector<EnvelopePoint>* pointsOf(const StandinCall& call, TrackEnvelope* envelope, int item) {
    // The point functions below reach their vector through here, so a null result is their common
    // refusal. The pointer leads into the live envelope, and edits made through it change the
    // envelope directly.
    TrackEnvelope* live = liveEnvelope(call, envelope);
    if (live == nullptr) {
        return nullptr;
    }
    if (item == reaperapi::kEnvelopeItself) {
        return &live->points;
    }
    // Items run from 0 to size - 1. With two automation items, 2 and -2 both give null.
    return item >= 0 && static_cast<std::size_t>(item) < live->automationItems.size()
               ? &live->automationItems[static_cast<std::size_t>(item)].points
               : nullptr;
}

bool earlier(const EnvelopePoint& a, const EnvelopePoint& b) {
    // Puts every NaN after every number and treats two NaNs as equal. A plain < would make NaN
    // equal to all times at once, which breaks the ordering that std::stable_sort, std::is_sorted
    // and std::upper_bound rely on.
    if (std::isnan(a.time) || std::isnan(b.time)) {
        return !std::isnan(a.time) && std::isnan(b.time);
    }
    return a.time < b.time;
}

// Points with equal times keep their order, or are reversed with sortReversesEqualTimes.
void sortByTime(const ReaperStandin& host, std::vector<EnvelopePoint>& points) {
    std::stable_sort(points.begin(), points.end(), earlier);
    if (!host.readings.sortReversesEqualTimes) {
        return;
    }
    for (auto run = points.begin(); run != points.end();) {
        // The points are sorted by now, so the first one later than *run ends the group of equal
        // times. A point is not earlier than itself, so each group holds at least one point and
        // the loop moves on.
        const auto end = std::find_if(
            run, points.end(), [&](const EnvelopePoint& point) { return earlier(*run, point); });
        // Points a, b, c at times 1, 1, 2 become b, a, c. Another sort turns the pair round again,
        // so the order of equal times depends on how many sorts have run. NaN times form one group
        // and are reversed too.
        std::reverse(run, end);
        run = end;
    }
}

// Shared body of the plain and Ex counts; name makes the StandinCall carry the API function that
// was really called. Zero means either no points or a refused envelope or item.
int countPoints(TrackEnvelope* envelope, int item, const char* name) {
    StandinCall call(name);
    const std::vector<EnvelopePoint>* points = pointsOf(call, envelope, item);
    return points == nullptr ? 0 : static_cast<int>(points->size());
}

int countEnvelopePoints(TrackEnvelope* envelope) {
    return countPoints(envelope, reaperapi::kEnvelopeItself, "CountEnvelopePoints");
}

int countEnvelopePointsEx(TrackEnvelope* envelope, int item) {
    return countPoints(envelope, item, "CountEnvelopePointsEx");
}

int countAutomationItems(TrackEnvelope* envelope) {
    StandinCall call("CountAutomationItems");
    TrackEnvelope* live = liveEnvelope(call, envelope);
    return live == nullptr ? 0 : static_cast<int>(live->automationItems.size());
}

bool getPoint(const char* name, TrackEnvelope* envelope, int item, int point, double* time,
              double* value, int* shape, double* tension, bool* selected) {
    StandinCall call(name);
    const std::vector<EnvelopePoint>* points = pointsOf(call, envelope, item);
    // The index is the point's current place in the vector, so a sorting insert or a delete can
    // give it to another point. A bad index returns before any output is written.
    if (points == nullptr || point < 0 || static_cast<std::size_t>(point) >= points->size()) {
        return false;
    }
    const EnvelopePoint& found = (*points)[static_cast<std::size_t>(point)];
    storeIfWanted(time, found.time);
    storeIfWanted(value, found.value);
    storeIfWanted(shape, found.shape);
    storeIfWanted(tension, found.tension);
    storeIfWanted(selected, found.selected);
    return true;
}

bool getEnvelopePoint(TrackEnvelope* envelope, int point, double* time, double* value, int* shape,
                      double* tension, bool* selected) {
    return getPoint("GetEnvelopePoint", envelope, reaperapi::kEnvelopeItself, point, time, value,
                    shape, tension, selected);
}

bool getEnvelopePointEx(TrackEnvelope* envelope, int item, int point, double* time, double* value,
                        int* shape, double* tension, bool* selected) {
    return getPoint("GetEnvelopePointEx", envelope, item, point, time, value, shape, tension,
                    selected);
}

bool insertPoint(const char* name, TrackEnvelope* envelope, int item, const EnvelopePoint& point,
                 const bool* noSort) {
    StandinCall call(name);
    std::vector<EnvelopePoint>* points = pointsOf(call, envelope, item);
    if (points == nullptr) {
        return false;
    }
    // Appending first and sorting stably puts the new point after existing ones with the same
    // time, unless equal times are reversed. Inserting time 1 into times 0 and 2 gives it index 1;
    // with noSort true it stays at index 2.
    points->push_back(point);
    // A null noSort counts as false, so the points are sorted.
    if (noSort == nullptr || !*noSort) {
        sortByTime(call.host(), *points);
    }
    // The envelope is dereferenced only here, after pointsOf has accepted it.
    call.host().touch(envelope->track->project);
    return true;
}

bool insertEnvelopePoint(TrackEnvelope* envelope, double time, double value, int shape,
                         double tension, bool selected, bool* noSort) {
    return insertPoint("InsertEnvelopePoint", envelope, reaperapi::kEnvelopeItself,
                       {time, value, shape, tension, selected}, noSort);
}

bool insertEnvelopePointEx(TrackEnvelope* envelope, int item, double time, double value, int shape,
                           double tension, bool selected, bool* noSort) {
    return insertPoint("InsertEnvelopePointEx", envelope, item,
                       {time, value, shape, tension, selected}, noSort);
}

bool deletePoint(const char* name, TrackEnvelope* envelope, int item, int point) {
    StandinCall call(name);
    std::vector<EnvelopePoint>* points = pointsOf(call, envelope, item);
    if (points == nullptr || point < 0 || static_cast<std::size_t>(point) >= points->size()) {
        return false;
    }
    // Erasing keeps the order of the rest, so no sort is needed, but later indices drop by one.
    // Deleting several points by index has to go from the highest down.
    points->erase(points->begin() + point);
    call.host().touch(envelope->track->project);
    return true;
}

bool deleteEnvelopePoint(TrackEnvelope* envelope, int point) {
    return deletePoint("DeleteEnvelopePoint", envelope, reaperapi::kEnvelopeItself, point);
}

bool deleteEnvelopePointEx(TrackEnvelope* envelope, int item, int point) {
    return deletePoint("DeleteEnvelopePointEx", envelope, item, point);
}

bool sortPoints(const char* name, TrackEnvelope* envelope, int item) {
    StandinCall call(name);
    std::vector<EnvelopePoint>* points = pointsOf(call, envelope, item);
    if (points == nullptr) {
        return false;
    }
    // Sorts even when the points were inserted with noSort, which is how a batch of unsorted
    // inserts gets its time order. Unlike insert and delete, this does not touch the project.
    sortByTime(call.host(), *points);
    return true;
}

bool envelopeSortPoints(TrackEnvelope* envelope) {
    return sortPoints("Envelope_SortPoints", envelope, reaperapi::kEnvelopeItself);
}

bool envelopeSortPointsEx(TrackEnvelope* envelope, int item) {
    return sortPoints("Envelope_SortPointsEx", envelope, item);
}

// Points are kept in time order by every edit that sorts, so they are read in place; only
// points left unsorted by the caller are copied and sorted first.
double valueAt(const TrackEnvelope& envelope, double time) {
    const std::vector<EnvelopePoint>& all = envelope.points;
    if (std::is_sorted(all.begin(), all.end(), earlier)) {
        const auto timed =
            std::partition_point(all.begin(), all.end(), [](const EnvelopePoint& point) {
                return !std::isnan(point.time);
            });
        const std::span<const EnvelopePoint> points(all.begin(), timed);
        // An envelope whose points all have NaN times counts as empty here and gives its default
        // value.
        return points.empty() ? envelope.defaultValue : sortedPointsValueAt(points, time);
    }
    std::vector<EnvelopePoint> points;
    // Works on a copy because evaluation must not reorder the envelope: callers address points by
    // index.
    std::copy_if(all.begin(), all.end(), std::back_inserter(points),
                 [](const EnvelopePoint& point) { return !std::isnan(point.time); });
    // Stable, so equal times keep their stored order, just as when the points are read in place.
    std::stable_sort(points.begin(), points.end(), earlier);
    return points.empty() ? envelope.defaultValue : sortedPointsValueAt(points, time);
}

int envelopeEvaluate(TrackEnvelope* envelope, double time, double, int, double* value,
                     double* slope, double* secondSlope, double* thirdSlope) {
    StandinCall call("Envelope_Evaluate");
    TrackEnvelope* live = liveEnvelope(call, envelope);
    // A NaN time is refused here; otherwise the search would find no later point and answer with
    // the last point's value.
    if (live == nullptr || std::isnan(time)) {
        return 0;
    }
    if (value != nullptr) {
        *value = valueAt(*live, time);
    }
    // The derivatives are set to zero even on a sloping segment; only the value is worked out.
    for (double* derivative : {slope, secondSlope, thirdSlope}) {
        if (derivative != nullptr) {
            *derivative = 0.0;
        }
    }
    return 1;
}

bool getEnvelopeStateChunk(TrackEnvelope* envelope, char* chunk, int size, bool) {
    StandinCall call("GetEnvelopeStateChunk");
    TrackEnvelope* live = liveEnvelope(call, envelope);
    if (live == nullptr || chunk == nullptr || size <= 0) {
        return false;
    }
    const std::string text = envelopeChunkText(call.host(), *live);
    // Uses >= because the terminator needs a byte too: a text of 100 characters needs a size of
    // 101. A text that does not fit is refused whole, with the buffer left as it was.
    if (text.size() >= static_cast<std::size_t>(size)) {
        return false;
    }
    copyToBuffer(text, chunk, size);
    return true;
}

} // namespace

double sortedPointsValueAt(std::span<const EnvelopePoint> points, double time) {
    // Needs at least one point, time order and no NaN times, which valueAt ensures for its calls.
    // The search finds the first point strictly later than time, so among points at exactly that
    // time the last one counts.
    const auto next = std::upper_bound(points.begin(), points.end(), time,
                                       [](double t, const EnvelopePoint& p) { return t < p.time; });
    if (next == points.begin()) {
        return points.front().value;
    }
    const EnvelopePoint& before = *(next - 1);
    // The end check comes first because next may be read only when a later point exists.
    if (next == points.end() || before.shape == 1) {
        return before.value;
    }
    // The divisor is above zero, since before.time <= time < next->time. Between value 10 at time
    // 1 and value 20 at time 3, time 1.5 gives a share of 0.25 and a value of 12.5.
    const double share = (time - before.time) / (next->time - before.time);
    return before.value + share * (next->value - before.value);
}

std::string envelopeChunkText(const ReaperStandin& host, const TrackEnvelope& envelope) {
    std::string text = envelope.chunkName;
    if (envelope.fxGuid) {
        // Appended piece by piece: gcc 12 at -O3 warns, wrongly, of an overlapping copy in
        // " " + std::to_string(...).
        text += ' ';
        text += std::to_string(envelope.parameter);
        text += " 0 1 0.5";
    }
    text += "\nEGUID " + host.guidText(envelope.guid) + "\nACT 1 -1\nVIS 1 1 1\nARM 0\n";
    // One buffer serves all lines. %.17g writes at most 24 characters for a double, so both line
    // formats fit in 160; a longer format would be cut off by snprintf without notice.
    std::array<char, 160> line{};
    for (const EnvelopePoint& point : envelope.points) {
        // Seventeen significant digits let a finite double be read back exactly. Points are
        // written in stored order, sorted or not.
        std::snprintf(line.data(), line.size(), "PT %.17g %.17g %d %d %.17g\n", point.time,
                      point.value, point.shape, point.selected ? 1 : 0, point.tension);
        text += line.data();
    }
    for (const AutomationItem& item : envelope.automationItems) {
        // Only the number of an item's points is written, so moving a point inside an item leaves
        // this text unchanged.
        std::snprintf(line.data(), line.size(), "AI %.17g %.17g %zu\n", item.position, item.length,
                      item.points.size());
        text += line.data();
    }
    return text + ">\n";
}

// Plain and Ex forms are served by separate functions although they share their bodies, so that
// each StandinCall gets the name its caller used.
void ReaperStandin::serveEnvelopePoints() {
    serve<reaperapi::CountEnvelopePoints>(&countEnvelopePoints);
    serve<reaperapi::CountEnvelopePointsEx>(&countEnvelopePointsEx);
    serve<reaperapi::CountAutomationItems>(&countAutomationItems);
    serve<reaperapi::GetEnvelopePoint>(&getEnvelopePoint);
    serve<reaperapi::GetEnvelopePointEx>(&getEnvelopePointEx);
    serve<reaperapi::InsertEnvelopePoint>(&insertEnvelopePoint);
    serve<reaperapi::InsertEnvelopePointEx>(&insertEnvelopePointEx);
    serve<reaperapi::DeleteEnvelopePoint>(&deleteEnvelopePoint);
    serve<reaperapi::DeleteEnvelopePointEx>(&deleteEnvelopePointEx);
    serve<reaperapi::Envelope_SortPoints>(&envelopeSortPoints);
    serve<reaperapi::Envelope_SortPointsEx>(&envelopeSortPointsEx);
    serve<reaperapi::Envelope_Evaluate>(&envelopeEvaluate);
    serve<reaperapi::GetEnvelopeStateChunk>(&getEnvelopeStateChunk);
}

} // namespace tonvik::standin
