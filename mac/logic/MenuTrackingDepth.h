#pragma once

// The count of the application's menus tracking now, from the begin and end notifications.

#include <cstdint>

namespace tonvik::mac {

class MenuTrackingDepth {
  public:
    void began() { ++depth_; }
    // An end without its begin (one that started before the view listened) leaves the count at 0.
    void ended() {
        if (depth_ > 0)
            --depth_;
    }
    void reset() { depth_ = 0; }
    std::int64_t depth() const { return depth_; }
    bool tracking() const { return depth_ != 0; }

  private:
    std::int64_t depth_ = 0;
};

} // namespace tonvik::mac
