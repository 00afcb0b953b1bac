/*
 * Works out where a row header's three texts go, at what size, and which of them are cut. The
 * state is fitted first and grows leftwards from a fixed right edge; the subtitle and then the
 * title are narrowed to end before it. Drawing and tool tip both rely on this one result. All
 * widths come from the field font's measurer, whichever font a text is drawn in.
 */
#include "mac/logic/TargetRowHeaderTexts.h"

#include <algorithm>
#include <cmath>

namespace tonvik::mac {
namespace {

constexpr double kColumnGap = 6.0;
constexpr double kSmallestState = 9.0;

DrawRect rect(const TargetRowRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Narrowed so that it ends a column gap before right, never below no width.
void endBefore(DrawRect& r, double right) {
    // The old width is the upper bound, so a rectangle that already ends early enough is not
    // widened. It must not be negative, as std::clamp needs its bounds in order.
    r.width = std::clamp(right - kColumnGap - r.x, 0.0, r.width);
}

bool contains(const DrawRect& r, TargetRowPoint point) {
    return point.x >= r.x && point.x < r.maxX() && point.y >= r.y && point.y < r.maxY();
}

} // namespace

// Empty parts are skipped so that no separator is doubled: "A", "" and "B" give "A · B".
std::string targetRowStateLine(const TargetRowSnapshot& snapshot) {
    std::string line;
    for (const std::string& part : snapshot.detailParts) {
        if (part.empty()) {
            continue;
        }
        if (!line.empty()) {
            line.append(" · ");
        }
        line.append(part);
    }
    if (!line.empty()) {
        return line;
    }
    switch (snapshot.variation) {
    case TargetRowVariation::Varying:
        return "Varying";
    case TargetRowVariation::Fixed:
        return "Fixed";
    default:
        return "Baseline only";
    }
}

TargetRowHeaderTexts targetRowHeaderTexts(const TargetRowSnapshot& snapshot,
                                          const TargetRowGeometry& row,
                                          const TargetRowFonts& fonts) {
    TargetRowHeaderTexts texts;
    texts.title = {snapshot.primaryLabel, rect(row.titleRect), false, fonts.title.size};
    texts.subtitle = {snapshot.suggestionLabel.empty() ? snapshot.secondaryLabel
                                                       : snapshot.suggestionLabel,
                      rect(row.subtitleRect), false, fonts.secondary.size};
    // Without a detail column the state stays empty and both names keep their full columns.
    if (row.detailRect.width > 0) {
        texts.state = {targetRowStateLine(snapshot), rect(row.detailRect)};
        DrawRect& state = texts.state.rect;
        const double right = state.maxX();
        const double span = right - texts.title.rect.x;
        // Where even the whole header is too narrow, the state is set smaller.
        texts.state.pointSize =
            fittedPointSize(texts.state.text, span, fonts.secondary.size,
                            std::min(kSmallestState, fonts.secondary.size), fonts.fieldWidths);
        const double needed = std::ceil(fonts.fieldWidths(texts.state.text, texts.state.pointSize));
        // Say the title starts at 10 and the state's column runs from 200 to 260: the span is 250,
        // and a state needing 90 gets x 170. A subtitle at 120 may then be at most 170 - 6 - 120 =
        // 44 wide.
        state.width = std::max(state.width, std::min(needed, span));
        state.x = right - state.width;
        endBefore(texts.subtitle.rect, state.x);
        // A subtitle squeezed to nothing no longer bounds the title, which may then run up to the
        // state.
        endBefore(texts.title.rect,
                  texts.subtitle.rect.width > 0 ? texts.subtitle.rect.x : state.x);
        texts.state.cut = needed > state.width;
    }
    // Measured only now, since the names' widths are final only after the state has taken its
    // room.
    texts.title.cut =
        fonts.fieldWidths(texts.title.text, fonts.title.size) > texts.title.rect.width;
    texts.subtitle.cut =
        fonts.fieldWidths(texts.subtitle.text, fonts.secondary.size) > texts.subtitle.rect.width;
    return texts;
}

std::optional<std::string> targetRowsHeaderToolTip(const std::vector<TargetRowSnapshot>& snapshots,
                                                   const std::vector<TargetRowGeometry>& rows,
                                                   const TargetRowFonts& fonts,
                                                   TargetRowPoint point) {
    for (std::size_t i = 0; i < rows.size() && i < snapshots.size(); ++i) {
        if (!rows[i].bounds.contains(point)) {
            continue;
        }
        const TargetRowRect& band = rows[i].titleRect;
        // This cheap test comes before any text is measured.
        if (point.y < band.y || point.y >= band.y + band.height) {
            return std::nullopt; // below the names: nothing to measure
        }
        const TargetRowHeaderTexts texts = targetRowHeaderTexts(snapshots[i], rows[i], fonts);
        if (!texts.title.cut && !texts.subtitle.cut) {
            return std::nullopt;
        }
        // The names' band, from the title to the state or the subtitle's end.
        const DrawRect& title = texts.title.rect;
        // The gaps between the names count as well, so the tip doesn't vanish as the pointer
        // crosses them.
        const double end =
            texts.state.text.empty() ? texts.subtitle.rect.maxX() : texts.state.rect.x;
        if (!contains({title.x, title.y, end - title.x, title.height}, point)) {
            return std::nullopt;
        }
        std::string tip = texts.title.text;
        if (!texts.subtitle.text.empty()) {
            tip.append(tip.empty() ? "" : "\n").append(texts.subtitle.text);
        }
        return tip;
    }
    return std::nullopt;
}

} // namespace tonvik::mac
