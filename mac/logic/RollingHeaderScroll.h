#pragma once

// The scrolling caption behind the panel's header: its caption, the distance scrolled since the
// caption last changed, and what it draws.

#include "mac/logic/DrawList.h"

#include <string>
#include <vector>

namespace tonvik::mac {

struct RollingHeaderConditions {
    bool animate = false;
    bool windowVisible = false;
    bool applicationActive = false;
    bool reduceMotion = false;
};

class RollingHeaderScroll {
  public:
    static constexpr double kPointsPerSecond = 155;
    static constexpr double kGap = 80;

    // A caption other than the current one restarts from distance 0.
    void setCaption(const std::string& caption);
    void advance(double seconds) { distance_ += seconds * kPointsPerSecond; }

    const std::string& caption() const { return caption_; }
    double distance() const { return distance_; }

    // Whether the header may scroll now.
    static bool mayScroll(const RollingHeaderConditions& conditions);
    static double period(double textWidth);
    // The x of every copy drawn across a view of that width.
    std::vector<double> copyPositions(double textWidth, double viewWidth) const;
    // Nothing unless it scrolls and has a caption; text sizes are the caption's measured ones.
    DrawList drawList(bool scrolling, const DrawRect& bounds, double textWidth, double textHeight,
                      bool highlighted) const;

  private:
    std::string caption_;
    double distance_ = 0;
};

} // namespace tonvik::mac
