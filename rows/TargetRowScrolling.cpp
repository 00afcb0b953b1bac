/*
 * Works out scroll positions and scrollbar geometry from rows already laid out, and keeps no state
 * between calls. An anchor is captured from the rows before a relayout and restored against the
 * rows after it, matched by stable id. Restoring and revealing both end in the same clamp to the
 * scrollable range. The two scrollbar functions are inverses: one turns a scroll top into a thumb,
 * the other a thumb top into a scroll top.
 */
#include "rows/TargetRowScrolling.h"

#include "rows/RowGeometryMath.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace tonvik {

namespace {

using rowgeometry::atLeast;
using rowgeometry::atMost;
using rowgeometry::clamped;

double bottomOf(const TargetRowGeometry& row) {
    return row.bounds.y + row.bounds.height;
}

// Measured from coordinate 0, so space above the first row counts. Relies on the last row being
// the lowest.
double contentHeight(const std::vector<TargetRowGeometry>& rows) {
    return rows.empty() ? 0.0 : bottomOf(rows.back());
}

double withinScrollRange(double scrollTop, const std::vector<TargetRowGeometry>& rows,
                         double viewportHeight) {
    const double highest = atLeast(contentHeight(rows) - atLeast(viewportHeight, 0.0), 0.0);
    return clamped(scrollTop, 0.0, highest);
}

} // namespace

std::optional<TargetRowScrollAnchor>
captureTargetRowScrollAnchor(const std::vector<TargetRowGeometry>& rows, double scrollTop) {
    for (const TargetRowGeometry& row : rows) {
        // A row ending exactly at the scroll top is passed over. With rows at 0 to 100 and 110 to
        // 210, a scroll top of 105 anchors the second row at offset -5; if that row moves to 160,
        // restoring gives 155.
        if (bottomOf(row) > scrollTop) {
            return TargetRowScrollAnchor{row.stableId, scrollTop - row.bounds.y};
        }
    }
    return std::nullopt;
}

double restoreTargetRowScrollAnchor(const std::vector<TargetRowGeometry>& rows,
                                    const TargetRowScrollAnchor& anchor, double viewportHeight) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const TargetRowGeometry& r) {
        return r.stableId == anchor.stableId;
    });
    if (row == rows.end()) {
        return 0.0;
    }
    return withinScrollRange(row->bounds.y + anchor.offset, rows, viewportHeight);
}

double scrollTargetRowsToReveal(const std::vector<TargetRowGeometry>& rows,
                                const std::vector<std::string>& rowIds, double scrollTop,
                                double viewportHeight) {
    const std::unordered_set<std::string_view> wanted(rowIds.begin(), rowIds.end());
    bool matched = false;
    double top = 0.0;
    double bottom = 0.0;
    for (const TargetRowGeometry& row : rows) {
        if (!wanted.contains(row.stableId)) {
            continue;
        }
        top = matched ? std::min(top, row.bounds.y) : row.bounds.y;
        bottom = matched ? std::max(bottom, bottomOf(row)) : bottomOf(row);
        matched = true;
    }
    double revealed = scrollTop;
    if (matched) {
        // Scroll top 100 and viewport 200: a block from 250 to 350 ends below 300, so the result
        // is 150. A block at least as tall as the viewport aligns its top instead.
        if (top < scrollTop || bottom - top >= viewportHeight) {
            revealed = top;
        } else if (bottom > scrollTop + viewportHeight) {
            revealed = bottom - viewportHeight;
        }
    }
    // Clamped even when no id matched, so a stale scroll top is still pulled into range.
    return withinScrollRange(revealed, rows, viewportHeight);
}

TargetRowScrollbarGeometry layoutTargetRowScrollbar(const TargetRowRect& track,
                                                    double contentHeight, double scrollTop,
                                                    double minimumThumbLength) {
    TargetRowScrollbarGeometry scrollbar;
    const double w = atLeast(track.width, 0.0);
    const double h = atLeast(track.height, 0.0);
    const double content = atLeast(contentHeight, 0.0);
    scrollbar.track = {track.x, track.y, w, h};
    scrollbar.maxScrollTop = atLeast(content - h, 0.0);
    if (!(track.width > 0.0) || !(track.height > 0.0)) {
        return scrollbar;
    }
    scrollbar.visible = content - h > 0.0;
    if (!scrollbar.visible) {
        return scrollbar;
    }
    // Content exceeds h here, so neither divisor is 0. Track 200, content 800 and minimum 30 give
    // a thumb of 50; scroll top 300 of 600 puts it 75 down.
    const double length = clamped(h * h / content, atMost(atLeast(minimumThumbLength, 0.0), h), h);
    const double travelled =
        atMost(atLeast(scrollTop, 0.0), scrollbar.maxScrollTop) / scrollbar.maxScrollTop;
    scrollbar.thumb = {track.x, track.y + travelled * (h - length), w, length};
    return scrollbar;
}

double targetRowScrollTopForScrollbarThumbTop(const TargetRowScrollbarGeometry& scrollbar,
                                              double thumbTop) {
    if (!scrollbar.visible) {
        return 0.0;
    }
    const double travel = scrollbar.track.height - scrollbar.thumb.height;
    // A minimum length as large as the track leaves the thumb no travel to divide by.
    if (!(travel > 0.0)) {
        return 0.0;
    }
    return scrollbar.maxScrollTop * clamped((thumbTop - scrollbar.track.y) / travel, 0.0, 1.0);
}

} // namespace tonvik
