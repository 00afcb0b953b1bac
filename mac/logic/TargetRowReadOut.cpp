/*
 * Lays out read-only fields, a caption and a value in a box. A value that fits, if need be at a
 * smaller size, stays on one line; otherwise it wraps at the smallest size in a box that may
 * outgrow the field. targetRowReadOutRoom finds the height free for that box and
 * targetRowReadOutLook places it there. targetRowReadOutReach runs the same two with no lower
 * limit to tell how far down a row must extend, so a change to the layout rules changes both
 * drawing and row height.
 */
#include "mac/logic/TargetRowReadOut.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>

namespace tonvik::mac {
namespace {

constexpr double kCaptionGap = 4;  // between a caption and its value, as on one line
constexpr double kLinePadding = 2; // above the first line and below the last when wrapped
constexpr double kBottomInset = 2; // between the field's box and the row's

DrawRect drawRect(const TargetRowRect& r) {
    return {r.x, r.y, r.width, r.height};
}

double lineHeight(double size) {
    return size * 1.2;
}

// Runs of white space collapse, and a blank text gives no words at all.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// The value's words in lines of the width, the first line shortened by the caption before it;
// an empty first line when not even the first word fits beside the caption.
std::vector<std::string> wrappedLines(const std::string& value, double width, double firstIndent,
                                      double size, const TextWidthMeasurer& measure) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : wordsOf(value)) {
        const double indent = lines.empty() ? firstIndent : 0;
        const std::string longer = line.empty() ? word : line + " " + word;
        // A word too long for a whole line still gets one to itself. With a width of 100 and an
        // indent of 40, a first word of 70 doesn't fit, so an empty line is stored and the word
        // opens the second line, where all 100 are free.
        if (indent + measure(longer, size) <= width || (line.empty() && indent == 0)) {
            line = longer;
            continue;
        }
        lines.push_back(std::move(line));
        line = word;
    }
    // The last line is stored even when empty, so the result has at least one line.
    lines.push_back(std::move(line));
    return lines;
}

// Caption and value keep their own rectangles and are fitted apart, so their sizes may differ.
ReadOutLook oneLine(const TargetRowReadOnlyFieldGeometry& field, double fieldSize, double smallest,
                    double valueSize, const TextWidthMeasurer& measure) {
    const double captionSize =
        fittedPointSize(field.label, field.labelRect.width, fieldSize, smallest, measure);
    ReadOutLook look{drawRect(field.rect), captionSize, valueSize, {}};
    if (!field.label.empty()) {
        look.lines.push_back({field.label, drawRect(field.labelRect), true, false});
    }
    const bool cut = measure(field.value, valueSize) > field.valueRect.width + 1e-9;
    look.lines.push_back({field.value, drawRect(field.valueRect), false, cut});
    return look;
}

} // namespace

ReadOutRoom targetRowReadOutRoom(const TargetRowGeometry& row,
                                 const TargetRowReadOnlyFieldGeometry& field) {
    const TargetRowRect& slot = field.rect;
    double top = row.bounds.y + 1;
    for (const TargetRowRect& above :
         {row.titleRect, row.subtitleRect, row.detailRect, row.bodyRect, row.noticeRect}) {
        // Only parts that end at or above the slot and share some of its width push the top down.
        // With a row at y 100, a title ending at 120 and a slot at 130, the top is 121; a part
        // reaching into the slot is ignored.
        const bool beside =
            above.x >= slot.x + slot.width || above.x + above.width <= slot.x || above.width <= 0;
        if (!beside && above.y + above.height <= slot.y) {
            top = std::max(top, above.y + above.height + 1);
        }
    }
    return {top, row.bounds.y + row.bounds.height - kBottomInset};
}

ReadOutLook targetRowReadOutLook(const TargetRowReadOnlyFieldGeometry& field, double fieldSize,
                                 const ReadOutRoom& room, const TextWidthMeasurer& measure) {
    const double smallest = std::min(kReadOutSmallestSize, fieldSize);
    const double valueSize =
        fittedPointSize(field.value, field.valueRect.width, fieldSize, smallest, measure);
    // The small tolerance keeps a rounding error in the fitted size from forcing a wrap.
    if (measure(field.value, valueSize) <= field.valueRect.width + 1e-9) {
        return oneLine(field, fieldSize, smallest, valueSize, measure);
    }
    const double size = smallest;
    const double x = field.rect.x + 5;
    const double width = std::max(field.rect.width - 10, 0.0);
    const double captionWidth = field.label.empty() ? 0 : measure(field.label, size);
    const double indent = field.label.empty() ? 0 : captionWidth + kCaptionGap;
    std::vector<std::string> lines = wrappedLines(field.value, width, indent, size, measure);
    const double line = lineHeight(size);
    // At size 10 a line takes 12, so a room 40 high holds (40 - 4) / 12 = 3 lines. The tolerance
    // keeps an exact 3 from being floored to 2, and one line is kept however small the room.
    const double heldLines =
        std::max(1.0, std::floor((room.bottom - room.top - 2 * kLinePadding) / line + 1e-9));
    // Compared as doubles first, because the count is infinite when the room has no bottom and
    // could not be converted to an integer.
    const std::size_t held = heldLines >= static_cast<double>(lines.size())
                                 ? lines.size()
                                 : static_cast<std::size_t>(heldLines);
    bool cut = false;
    // Lines beyond the room are joined onto the last one kept, so no word is lost from the text;
    // that line is marked cut instead. At least one line is held, so there is one to join onto.
    while (lines.size() > held) {
        std::string last = std::move(lines.back());
        lines.pop_back();
        lines.back() += lines.back().empty() ? last : " " + last;
        cut = true;
    }
    const TargetRowRect& slot = field.rect;
    const double text = static_cast<double>(lines.size()) * line;
    const double height = std::max(text + 2 * kLinePadding, slot.height);
    // Centred on the slot, then moved into the room; the top wins if the box is too tall for both.
    // A box 40 high on a slot from 50 to 70 would start at 40, but with the room's bottom at 76 it
    // starts at 36.
    double y = slot.y + slot.height / 2 - height / 2;
    y = std::max(std::min(y, room.bottom - height), room.top);
    const double top = y + (height - text) / 2;
    ReadOutLook look{{slot.x, y, slot.width, height}, size, size, {}};
    if (!field.label.empty()) {
        look.lines.push_back({field.label, {x, top, captionWidth, line}, true, false});
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double start = i == 0 ? indent : 0;
        const DrawRect rect{x + start, top + static_cast<double>(i) * line,
                            std::max(width - start, 0.0), line};
        const bool lineCut =
            (cut && i + 1 == lines.size()) || measure(lines[i], size) > rect.width + 1e-9;
        // An empty first line isn't drawn but still takes up its row, so the value starts below
        // the caption.
        if (!lines[i].empty()) {
            look.lines.push_back({std::move(lines[i]), rect, false, lineCut});
        }
    }
    return look;
}

TargetRowReadOutReach targetRowReadOutReach(TextWidthMeasurer measure) {
    // Every layout asks again for each row, and most rows show what they showed before: a
    // text's width at a size is measured once. A screen holds a few hundred; past a
    // bound they are forgotten together.
    constexpr std::size_t kWidthsHeld = 8192;
    // Held by a shared pointer, so copies of the returned function use the same widths. The map
    // has no lock, so calls must not overlap.
    auto widths = std::make_shared<std::unordered_map<std::string, double>>();
    TextWidthMeasurer remembered = [measure = std::move(measure), widths](const std::string& text,
                                                                          double pointSize) {
        // The size comes first and can't contain a line break, so no two pairs of size and text
        // run together into one key.
        std::string key = std::to_string(pointSize);
        key += '\n';
        key += text;
        if (const auto found = widths->find(key); found != widths->end()) {
            return found->second;
        }
        if (widths->size() >= kWidthsHeld) {
            widths->clear();
        }
        const double width = measure(text, pointSize);
        widths->emplace(std::move(key), width);
        return width;
    };
    return [measure = std::move(remembered)](const TargetRowGeometry& row,
                                             const TargetRowReadOnlyFieldGeometry& field) {
        // Pushed up to the room's top, the box needs the least the row can grow by.
        ReadOutRoom room = targetRowReadOutRoom(row, field);
        // With no bottom all lines are held and none is cut, so the box has its full height.
        room.bottom = std::numeric_limits<double>::infinity();
        const DrawRect box = targetRowReadOutLook(field, kReadOutSmallestSize, room, measure).rect;
        // This is a position, not a height: a top of 121 and a box of 40 give 163, the lowest the
        // row's bottom may be.
        return room.top + box.height + kBottomInset;
    };
}

} // namespace tonvik::mac
