#pragma once

// A draw list: what a view draws, as plain records, in order. The views' drawing rules build
// one and a single painter in mac/ turns it into AppKit calls, so the rules are tested by the
// shapes and colours they produce.

#include <string>
#include <variant>
#include <vector>

namespace tonvik::mac {

// An sRGB colour, components 0 to 1.
struct DrawColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // From 8-bit components.
    static DrawColor rgb(int red, int green, int blue, double alpha = 1);
    // This colour moved by fraction towards the other one (alpha kept).
    DrawColor blended(double fraction, const DrawColor& other) const;
    bool operator==(const DrawColor&) const = default;
};

struct DrawPoint {
    double x = 0;
    double y = 0;
    bool operator==(const DrawPoint&) const = default;
};

struct DrawRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Shrunk by inset on every side.
    DrawRect inset(double amount) const;
    DrawRect insetHorizontally(double amount) const;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool operator==(const DrawRect&) const = default;
};

enum class DrawShapeKind { rectangle, roundedRectangle, oval, polyline };

struct DrawShape {
    DrawShapeKind kind = DrawShapeKind::rectangle;
    DrawRect rect;
    double radius = 0;             // roundedRectangle
    std::vector<DrawPoint> points; // polyline: joined in order, open

    static DrawShape rectangle(const DrawRect& rect);
    // A rounded rectangle inset from rect; its radius is the given one less the inset, never
    // below 0.
    static DrawShape rounded(const DrawRect& rect, double radius, double inset = 0);
    static DrawShape oval(const DrawRect& rect);
    static DrawShape polyline(std::vector<DrawPoint> points);
    static DrawShape line(DrawPoint from, DrawPoint to);
    bool operator==(const DrawShape&) const = default;
};

struct DrawFill {
    DrawShape shape;
    DrawColor color;
    bool operator==(const DrawFill&) const = default;
};

struct DrawStroke {
    DrawShape shape;
    DrawColor color;
    double width = 1;
    std::vector<double> dash; // lengths of dash and gap, in turn; empty for a solid line
    bool operator==(const DrawStroke&) const = default;
};

// Later commands draw only inside the shape (clips add up).
struct DrawClip {
    DrawShape shape;
    bool operator==(const DrawClip&) const = default;
};

enum class DrawFontWeight { regular, bold, heavy };

// A font by name; an empty name is the system font.
struct DrawFont {
    std::string name;
    double size = 13;
    DrawFontWeight weight = DrawFontWeight::regular;
    bool italic = false;
    bool operator==(const DrawFont&) const = default;
};

enum class DrawTextAlignment { left, center, right, natural };

struct DrawText {
    std::string text;
    DrawRect rect;
    DrawFont font;
    DrawColor color;
    DrawTextAlignment alignment = DrawTextAlignment::left;
    bool truncateTail = false;
    bool centerVertically = false; // centred in rect on the font's line height
    double kerning = 0;
    bool operator==(const DrawText&) const = default;
};

enum class DrawImageName { productLogo };

// An image scaled into rect, composited source-over.
struct DrawImage {
    DrawImageName image = DrawImageName::productLogo;
    DrawRect rect;
    double opacity = 1;
    bool operator==(const DrawImage&) const = default;
};

using DrawCommand = std::variant<DrawFill, DrawStroke, DrawClip, DrawText, DrawImage>;

class DrawList {
  public:
    void fill(DrawShape shape, DrawColor color);
    void stroke(DrawShape shape, DrawColor color, double width = 1, std::vector<double> dash = {});
    void clip(DrawShape shape);
    void text(DrawText text);
    void image(DrawImage image);
    void append(const DrawList& other);

    const std::vector<DrawCommand>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

  private:
    std::vector<DrawCommand> commands_;
};

} // namespace tonvik::mac
