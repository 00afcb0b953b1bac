#pragma once

// The user sets up each captured Adjust row as the scene gives it, through the rows view: a
// continuous row's range handles dragged to the scene's range; a discrete row switched to
// Discrete in its Target Setup pop-up, a pill added at each of the scene's values (the pointer
// over the track previews a pill, a click in it adds it), the pills the scene does not list
// removed from their action bars, and the weights set by dragging each pill's weight control.
// What the project then stores is read back: the run searches that, within a pixel of the
// scene, and stops when it holds something else.

#include "model/AdjustTargetList.h"
#include "runner/ListenRunDriver.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::standin {
class ReaperStandin;
class StandinReaperScreen;
} // namespace tonvik::standin

namespace tonvik::host {

class PanelSurface;

// The adjust targets the project stores; none when it stores none it can read.
std::optional<AdjustTargetList> storedAdjustTargets(const standin::ReaperStandin& host,
                                                    ReaProject* project);

// What the project holds for each row (by its stable id, in scene order) now.
BatchSearch storedSearch(const standin::ReaperStandin& host, ReaProject* project,
                         const std::vector<std::string>& rowIds);

class SceneRowSetup {
  public:
    using Screenshot = std::function<void(const std::string& stage)>;

    // rowIds: the stable id of each scene target's row, in scene order.
    SceneRowSetup(const ListenScene& scene, std::vector<std::string> rowIds,
                  const standin::ReaperStandin& host, ReaProject* project,
                  standin::StandinReaperScreen& screen, const PanelSurface& panel, RunLog& log)
        : scene_(scene), rowIds_(std::move(rowIds)), host_(host), project_(project),
          screen_(screen), panel_(panel), log_(log) {}

    // Every row in scene order; fills the log's searched ranges and pills.
    void setUp();

  private:
    const TargetSearchSetup* storedSetup(std::size_t k);
    const DiscreteSearchSetup* storedPills(std::size_t k);
    const ContinuousSearchSetup* storedRange(std::size_t k);

    void setRange(std::size_t k);
    void dragHandle(std::size_t k, bool maximum, double coordinate);
    // The stored pills, and the pill among them at the value; the run stops without them.
    DiscreteSearchSetup heldPills(std::size_t k);
    const DiscreteValuePill& heldPill(const DiscreteSearchSetup& setup, std::size_t k,
                                      double value) const;
    bool pointUntil(const std::function<bool()>& move, const std::function<bool()>& shows);
    void setPills(std::size_t k);
    std::optional<DiscreteValuePill> unlistedPill(std::size_t k);
    void switchToDiscrete(std::size_t k);
    void addPill(std::size_t k, double value);
    void removePill(std::size_t k, const DiscreteValuePill& pill);
    double storedShare(std::size_t k, const std::string& pillId);
    void setShare(std::size_t k, const DiscreteValuePill& pill, double share);
    void setWeights(std::size_t k);
    void readBackPills(std::size_t k);

    std::string name(std::size_t k) const;

    const ListenScene& scene_;
    std::vector<std::string> rowIds_;
    const standin::ReaperStandin& host_;
    ReaProject* project_;
    standin::StandinReaperScreen& screen_;
    const PanelSurface& panel_;
    RunLog& log_;
    std::optional<AdjustTargetList> read_; // the last list read from the project
};

} // namespace tonvik::host
