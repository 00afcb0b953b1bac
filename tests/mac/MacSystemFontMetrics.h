#pragma once

// Text widths as macOS sets the panel's system font, for tests that have no display: the
// advance widths of Helvetica and Helvetica Bold (from the metric-compatible URW Nimbus Sans
// metrics, in thousandths of the point size). A character outside the table counts a full em,
// so an unknown glyph makes a text wider, never narrower. Semibold is measured as bold.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik::mac::test {

// Advance widths of the printable ASCII characters 32 to 126.
inline constexpr std::array<std::int16_t, 95> kHelveticaWidths = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 222, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
inline constexpr std::array<std::int16_t, 95> kHelveticaBoldWidths = {
    278, 333, 474, 556, 556, 889, 722, 278, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 278, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// The code points of a UTF-8 text; a malformed byte counts as a character of its own.
inline std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

inline double helveticaAdvance(char32_t point, bool bold) {
    if (point >= 32 && point <= 126) {
        return (bold ? kHelveticaBoldWidths : kHelveticaWidths)[point - 32];
    }
    switch (point) {
    case U'\u2026': // …
    case U'\u2014': // —
        return 1000;
    case U'\u2212': // −
    case U'\u00D7': // ×
        return 584;
    case U'\u2013': // –
        return 556;
    case U'\u00B7': // ·
        return 278;
    case U'\u2019': // ’
        return bold ? 278 : 222;
    default:
        return 1000;
    }
}

// The width of a text on one line at that size.
inline double macTextWidth(std::string_view text, double pointSize, bool bold = false) {
    double thousandths = 0;
    for (const char32_t point : codePoints(text)) {
        thousandths += helveticaAdvance(point, bold);
    }
    return thousandths * pointSize / 1000;
}

// A line's height at that size.
inline double macLineHeight(double pointSize) {
    return pointSize * 1.2;
}

// The longest line of a text wrapped at the width by words, and its number of lines; a word
// wider than the width takes a line of its own (and is then wider than the width).
struct WrappedText {
    double widestLine = 0;
    int lines = 0;
};
inline WrappedText macWrappedText(std::string_view text, double pointSize, bool bold,
                                  double wrapWidth) {
    WrappedText wrapped;
    double line = -1; // no line begun
    const double space = macTextWidth(" ", pointSize, bold);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const double word = macTextWidth(text.substr(start, end - start), pointSize, bold);
        if (line < 0 || line + space + word > wrapWidth) {
            if (line >= 0) {
                wrapped.widestLine = std::max(wrapped.widestLine, line);
            }
            line = word;
            ++wrapped.lines;
        } else {
            line += space + word;
        }
        if (end < text.size() && text[end] == '\n') {
            wrapped.widestLine = std::max(wrapped.widestLine, line);
            line = -1;
        }
        start = end + 1;
    }
    wrapped.widestLine = std::max(wrapped.widestLine, line);
    return wrapped;
}

} // namespace tonvik::mac::test
