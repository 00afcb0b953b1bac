#pragma once

// The window of a panel without views: it exists only as the panel's open state, so that
// showing, raising and closing take the panel through the same steps as the views do.

#include "panel/ReaperProbePanelWindow.h"

namespace tonvik {

class ReaperProbePanelWindowless final : public ReaperProbePanelWindow {
  public:
    void open(ReaperProbePanel& panel) override { panel_ = &panel; }
    void renew() override {}
    void show() override {}
    void close() override;
    void release() override { panel_ = nullptr; }

  private:
    ReaperProbePanel* panel_ = nullptr; // the panel of the open window
};

} // namespace tonvik
