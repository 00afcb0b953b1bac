/*
 * Turns row snapshots and their laid-out geometry into draw lists; nothing reaches the screen
 * here. For each row that meets the dirty rectangle, targetRowsPaint has rowPaint build a box
 * list, an outcome wave and a content list, the content going from the header through the ghost
 * pills to the continuous and discrete parts. Shapes are added back to front, so the order of the
 * calls matters. Geometry says where things sit and snapshots say what state they are in; rows are
 * paired by index, discrete pills by id. Apart from this, a wave's pixels are turned into bytes,
 * and a suggestion button gets a list of its own.
 */
#include "mac/logic/TargetRowDrawing.h"

#include "mac/logic/ContinuousGripLook.h"
#include "mac/logic/PanelPalette.h"
#include "mac/logic/TargetRowHeaderTexts.h"
#include "mac/logic/TargetRowReadOut.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tonvik::mac {
namespace {

// Blue is for active or eligible parts and read-out values, amber for an overridden centre and the
// ring round an overridden value.
const DrawColor kBlue = DrawColor::rgb(123, 189, 232);
const DrawColor kAmber = DrawColor::rgb(237, 190, 120);
const DrawColor kTrack = DrawColor::rgb(72, 83, 96);
const DrawColor kWhite = DrawColor::rgb(255, 255, 255);

DrawRect rect(const TargetRowRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The comparisons are strict, so rectangles that only share an edge do not meet: a row from y 0 to
// 40 is left out when the dirty area starts at 40.
bool meets(const DrawRect& a, const DrawRect& b) {
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

// The height stops at zero: 6 high with an amount of 4 would give -2 and gives 0.
DrawRect insetVertically(const DrawRect& r, double amount) {
    return {r.x, r.y + amount, r.width, std::max(r.height - 2 * amount, 0.0)};
}

// An empty value adds nothing to the list, so callers need not test for it. The first flag, the
// one readOnlyField fills from a line's cut, is always on here; glyphs that need it off build
// their own DrawText.
void text(DrawList& list, std::string value, const DrawRect& r, const DrawFont& font,
          const DrawColor& color, DrawTextAlignment alignment = DrawTextAlignment::left) {
    if (value.empty()) {
        return;
    }
    DrawText t{std::move(value), r, font, color, alignment, true, false, 0};
    list.text(std::move(t));
}

// Three level lines around the rectangle's middle, each 4 short of either side: from x 10 with a
// width of 20 they run from 14 to 26. The rectangle has to be wider than 8 for them to have any
// length.
void hamburger(DrawList& list, const DrawRect& r, const DrawColor& color) {
    for (const double dy : {-3.0, 0.0, 3.0}) {
        list.stroke(DrawShape::line({r.x + 4, r.midY() + dy}, {r.maxX() - 4, r.midY() + dy}),
                    color);
    }
}

// The glyph is a stroked line through three points. In a 12 by 12 rectangle at the origin,
// expanded gives (1,3), (6,10), (11,3), pointing down, and collapsed gives (3,1), (10,6), (3,11),
// pointing right.
void triangle(DrawList& list, const TargetRowGeometry& row, bool expanded) {
    const DrawRect r = rect(row.disclosureGlyphRect);
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    std::vector<DrawPoint> points =
        expanded
            ? std::vector<DrawPoint>{{x + 1, y + 3}, {x + w / 2, y + h - 2}, {x + w - 1, y + 3}}
            : std::vector<DrawPoint>{{x + 3, y + 1}, {x + w - 2, y + h / 2}, {x + 3, y + h - 1}};
    list.stroke(DrawShape::polyline(std::move(points)), palette::text,
                row.disclosureGlyphLineWidth);
}

void header(DrawList& list, const TargetRowSnapshot& snapshot, const TargetRowGeometry& row,
            const TargetRowFonts& fonts) {
    triangle(list, row, snapshot.expanded);
    // The rectangles come from here and not straight from the row, because a wide state narrows
    // the two names. The tool tip works from the same function, so the two agree on what is cut.
    TargetRowHeaderTexts texts = targetRowHeaderTexts(snapshot, row, fonts);
    text(list, std::move(texts.title.text), texts.title.rect, fonts.title, palette::text);
    text(list, std::move(texts.subtitle.text), texts.subtitle.rect, fonts.secondary, palette::text);
    const bool inactive = snapshot.tone == TargetRowTone::Inactive;
    // The state may have been fitted to a smaller size than the other secondary text, so it gets
    // its own copy of the font. Without a state column that size stays 0, but the text is then
    // empty and nothing is added.
    DrawFont stateFont = fonts.secondary;
    stateFont.size = texts.state.pointSize;
    text(list, std::move(texts.state.text), texts.state.rect, stateFont,
         inactive ? palette::dimText : palette::text);
    if (row.noticeRect.width > 0 && row.noticeRect.height > 0) {
        text(list, snapshot.automationNotice, rect(row.noticeRect), fonts.secondary, palette::text);
    }
}

// Each ghost is a dashed oval with a dashed stem from its lower edge to anchorY. One with a fromX
// also gets a line from that x, at the anchor's height, to the oval's middle, and an arrow in
// place of the plus.
void ghostPills(DrawList& list, const TargetRowGeometry& row, const TargetRowFonts& fonts) {
    const std::vector<double> dash{2, 2};
    for (const GhostPillGeometry& ghost : row.ghostPills) {
        const DrawRect oval = rect(ghost.rect);
        list.stroke(DrawShape::oval(oval), palette::dimText, 1, dash);
        list.stroke(DrawShape::line({oval.midX(), oval.maxY()}, {oval.midX(), ghost.anchorY}),
                    palette::dimText, 1, dash);
        if (ghost.fromX) {
            list.stroke(DrawShape::line({*ghost.fromX, ghost.anchorY}, {oval.midX(), oval.midY()}),
                        palette::dimText, 1, dash);
        }
        DrawText glyph{ghost.fromX ? "↗" : "+",   oval,  fonts.title, palette::text,
                       DrawTextAlignment::center, false, true,        0};
        list.text(std::move(glyph));
    }
}

// Only the middle of the rectangle's height counts; the line is 3 thick however high the track is.
void trackLine(DrawList& list, const TargetRowRect& track) {
    const double y = track.y + track.height / 2;
    list.stroke(DrawShape::line({track.x, y}, {track.x + track.width, y}), kTrack, 3);
}

void readOnlyField(DrawList& list, const TargetRowGeometry& row,
                   const TargetRowReadOnlyFieldGeometry& field, const TargetRowFonts& fonts) {
    // The look may be taller than the field's own rectangle when the value wraps, so the box and
    // the lines are drawn from the look, never from the field.
    const ReadOutLook look = targetRowReadOutLook(
        field, fonts.field.size, targetRowReadOutRoom(row, field), fonts.fieldWidths);
    list.fill(DrawShape::rectangle(look.rect), palette::field);
    list.stroke(DrawShape::rectangle(look.rect), palette::border);
    for (const ReadOutLine& line : look.lines) {
        DrawFont font = fonts.field;
        font.size = line.caption ? look.captionSize : look.valueSize;
        // The colour hangs on the exact caption text: a field labelled otherwise than CURRENT gets
        // a dim caption. Values are blue whatever the caption.
        const DrawColor color = !line.caption              ? kBlue
                                : field.label == "CURRENT" ? palette::green
                                                           : palette::dimText;
        DrawText t{line.text, line.rect, font, color, DrawTextAlignment::left, line.cut, false, 0};
        list.text(std::move(t));
    }
}

void continuousPart(DrawList& list, const TargetRowSnapshot& snapshot, const TargetRowGeometry& row,
                    const ContinuousTargetRowGeometry& part, const TargetRowFonts& fonts) {
    trackLine(list, part.track);
    // Without continuous data in the snapshot the centre counts as not overridden, so the geometry
    // may be drawn without it.
    const bool overridden = snapshot.continuous && snapshot.continuous->centerPresentation !=
                                                       CurrentValuePresentation::currentValue;
    for (const ContinuousTargetHandleGeometry& handle : part.handles) {
        const bool center = handle.role == ContinuousTargetGesture::Center;
        DrawColor color = handle.active ? kBlue : palette::dimText;
        bool outline = !handle.active;
        // The centre handle has its own rules: amber or green whether active or not, and filled
        // only when it is both active and draggable. An active centre that can't be dragged
        // therefore stays an outline, while any other active handle is filled.
        if (center) {
            color = overridden ? kAmber : palette::green;
            outline = handle.active ? !snapshot.centerDraggable : true;
        }
        const DrawRect r = rect(handle.rect);
        const GripStyle style{true, outline, center && overridden};
        list.append(continuousGripDrawList(r, color, style, palette::border));
    }
    if (part.showsCenterLabel) {
        text(list, part.centerLabel, rect(part.centerLabelRect), fonts.secondary, palette::text,
             DrawTextAlignment::center);
    }
    if (part.showsMinimumField) {
        readOnlyField(list, row, part.minimumField, fonts);
    }
    if (part.showsMaximumField) {
        readOnlyField(list, row, part.maximumField, fonts);
    }
    if (part.readOnlyField) {
        readOnlyField(list, row, *part.readOnlyField, fonts);
    }
}

// The marker colours a pill's stem, the body its oval and action bar, and the outline the edge of
// both.
struct PillColors {
    DrawColor marker;
    DrawColor body;
    DrawColor outline;
};

PillColors pillColors(const DiscreteTargetPillSnapshot& pill) {
    const DrawColor plain = pill.eligible ? kBlue : palette::dimText;
    // Tested before current, since a detached pill may be current as well. It keeps a dim body
    // with a green outline, and being current shows only in its stem.
    if (pill.detachedCurrent) {
        return {pill.current ? palette::green : plain, palette::dimText, palette::green};
    }
    if (pill.current) {
        return {palette::green, palette::green, palette::background};
    }
    return {plain, plain, palette::background};
}

// The pointer leads into the snapshot's own vector and holds only as long as that is unchanged.
// The first pill with the id wins; null means there is none.
const DiscreteTargetPillSnapshot* pillSnapshot(const DiscreteTargetRowSnapshot& part,
                                               const std::string& pillId) {
    for (const DiscreteTargetPillSnapshot& pill : part.pills) {
        if (pill.pillId == pillId) {
            return &pill;
        }
    }
    return nullptr;
}

// The action bar of the hovered pill: its weight read-out, drag handle and remove mark.
void actionBar(DrawList& list, const DiscretePillActionBarGeometry& controls,
               const PillColors& colors, const TargetRowFonts& fonts) {
    const DrawRect bar = rect(controls.rect);
    // The corners are half the bar's height but at most 11: a bar 16 high gets 8, one 30 high gets
    // 11.
    list.fill(DrawShape::rounded(bar, std::min(11.0, bar.height / 2)), colors.body);
    list.stroke(DrawShape::rounded(bar, std::min(11.0, bar.height / 2)), colors.outline);
    // Separators go on the left edge of each part that is present, except the leftmost. Sorting
    // makes this work in whatever order the parts are laid out: edges at 40, 10 and 25 give lines
    // at 25 and 40, and a single part gives none.
    std::vector<double> edges;
    for (const auto& part : {controls.weightRect, controls.gripRect, controls.removeRect}) {
        if (part) {
            edges.push_back(part->x);
        }
    }
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 1; i < edges.size(); ++i) {
        list.stroke(DrawShape::line({edges[i], bar.y + 3}, {edges[i], bar.maxY() - 3}),
                    DrawColor::rgb(255, 255, 255, 0.45));
    }
    if (controls.weightRect) {
        text(list, controls.weightText, insetVertically(rect(*controls.weightRect), 4), fonts.badge,
             kWhite, DrawTextAlignment::center);
    }
    if (controls.gripRect) {
        hamburger(list, rect(*controls.gripRect), kWhite);
    }
    if (controls.removeRect) {
        text(list, "×", insetVertically(rect(*controls.removeRect), 4), fonts.badge, kWhite,
             DrawTextAlignment::center);
    }
}

void discretePart(DrawList& list, const DiscreteTargetRowSnapshot& snapshot,
                  const TargetRowGeometry& row, const DiscreteTargetRowGeometry& part,
                  const TargetRowFonts& fonts) {
    trackLine(list, part.track);
    // Pills are drawn from the least to the most emphasis, so an emphasised one lies over its
    // neighbours. The sort is stable and keeps the layout's order among equals: A, B, C, D with
    // emphasis 2, 0, 1, 0 are drawn B, D, C, A. Pointers are sorted because the geometry itself is
    // const.
    std::vector<const DiscreteTargetPillGeometry*> order;
    for (const DiscreteTargetPillGeometry& pill : part.pills) {
        order.push_back(&pill);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->emphasis < b->emphasis; });
    for (const DiscreteTargetPillGeometry* pill : order) {
        const DiscreteTargetPillSnapshot* found = pillSnapshot(snapshot, pill->pillId);
        // The colours depend on the pill's snapshot, so a laid-out pill without one is passed
        // over.
        if (!found) {
            continue;
        }
        const PillColors colors = pillColors(*found);
        // The stem goes first so that the oval covers it where they overlap.
        list.fill(DrawShape::rectangle(rect(pill->stemRect)), colors.marker);
        list.fill(DrawShape::oval(rect(pill->rect)), colors.body);
        list.stroke(DrawShape::oval(rect(pill->rect)), colors.outline);
        hamburger(list, rect(pill->rect), kWhite);
        // The bar is drawn along with its own pill, before any with more emphasis, so only the
        // pill's place in the order keeps the bar on top.
        if (pill->actionBar) {
            actionBar(list, *pill->actionBar, colors, fonts);
        }
    }
    // The preview comes after all pills, and its faint fill lets those under it show through.
    if (part.pillPreview) {
        const DrawRect r = rect(part.pillPreview->rect);
        list.fill(DrawShape::oval(r), DrawColor::rgb(123, 189, 232, 0.16));
        list.stroke(DrawShape::oval(r), kBlue, 1.5);
        hamburger(list, r, kBlue);
    }
    if (part.overriddenValueRect) {
        list.stroke(DrawShape::oval(rect(*part.overriddenValueRect)), kAmber, 2);
    }
    if (part.readOnlyField) {
        readOnlyField(list, row, *part.readOnlyField, fonts);
    }
}

TargetRowPaint rowPaint(const TargetRowSnapshot& snapshot, const TargetRowGeometry& row,
                        const TargetRowFonts& fonts) {
    TargetRowPaint paint;
    // Half a unit in, an outline one unit wide lies wholly within the row's bounds instead of
    // straddling their edge.
    const DrawRect box = rect(row.bounds).inset(0.5);
    paint.box.fill(DrawShape::rectangle(box), palette::field);
    paint.box.stroke(DrawShape::rectangle(box), palette::border);
    // The wave's bitmap ends up opaque, as targetOutcomeWaveRgba writes full alpha, so nothing
    // behind it can show through and the backdrop colour is passed in.
    const PanelSrgbColor background{27, 32, 37};
    paint.wave = targetOutcomeWave(snapshot, row, background);
    DrawList& list = paint.content;
    header(list, snapshot, row, fonts);
    ghostPills(list, row, fonts);
    if (row.continuous) {
        continuousPart(list, snapshot, row, *row.continuous, fonts);
    }
    // Pills take their colours from the snapshot, so the discrete part needs both halves; the
    // continuous part copes with geometry alone.
    if (row.discrete && snapshot.discrete) {
        discretePart(list, *snapshot.discrete, row, *row.discrete, fonts);
    }
    return paint;
}

} // namespace

std::vector<TargetRowPaint> targetRowsPaint(const std::vector<TargetRowSnapshot>& snapshots,
                                            const std::vector<TargetRowGeometry>& rows,
                                            const DrawRect& dirty, const TargetRowFonts& fonts) {
    std::vector<TargetRowPaint> paints;
    // Rows and snapshots must be in the same order; if one list is longer, its tail is ignored.
    // Rows outside the dirty area leave no gap in the result, so an index into the paints is not a
    // row index.
    for (std::size_t i = 0; i < rows.size() && i < snapshots.size(); ++i) {
        if (meets(rect(rows[i].bounds), dirty)) {
            paints.push_back(rowPaint(snapshots[i], rows[i], fonts));
        }
    }
    return paints;
}

// Each pixel holds red, green and blue in its lower three bytes, and the casts keep one byte at a
// time: 0x1B2025 becomes 27, 32, 37, 255. The top byte is dropped.
std::vector<std::uint8_t> targetOutcomeWaveRgba(const TargetOutcomeWave& wave) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(wave.pixels.size() * 4);
    for (const std::uint32_t pixel : wave.pixels) {
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 16));
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 8));
        bytes.push_back(static_cast<std::uint8_t>(pixel));
        bytes.push_back(255);
    }
    return bytes;
}

DrawList ghostButtonDrawList(const GhostButtonLook& look) {
    DrawList list;
    const DrawColor stroke = look.visualActive ? kBlue : palette::text;
    const DrawRect& b = look.bounds;
    // A button with a ghost id gets no separator or glyph here, so its list stays empty unless it
    // is the first responder.
    if (!look.hasGhostId) {
        // The separator is placed from the local origin while the glyphs go by the middle of the
        // bounds; the two agree for bounds that start at zero.
        list.stroke(DrawShape::line({0.5, 2}, {0.5, b.height - 2}), stroke);
        if (look.tag == 3) {
            DrawText glyph{"↶",
                           {b.midX() - 7, b.midY() - 10, 20, 20},
                           {"", 17},
                           stroke,
                           DrawTextAlignment::left,
                           false,
                           false,
                           0};
            list.text(std::move(glyph));
        } else {
            // Two dashed circles 10 across, the second 5 to the right and 3 down, so that they
            // overlap.
            for (const DrawPoint at :
                 {DrawPoint{b.midX() - 7, b.midY() - 6}, DrawPoint{b.midX() - 2, b.midY() - 3}}) {
                list.stroke(DrawShape::oval({at.x, at.y, 10, 10}), stroke, 1, {2, 1});
            }
        }
    }
    // The focus frame is for every kind of button and follows the active colour.
    if (look.firstResponder) {
        list.stroke(DrawShape::rectangle(b.inset(1)), stroke);
    }
    return list;
}

} // namespace tonvik::mac
