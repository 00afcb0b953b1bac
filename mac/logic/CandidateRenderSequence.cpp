/*
 * Runs one candidate render through the steps object it is given. A permission check comes first,
 * then a scope object brackets the render. The closing refresh and focus change wait until that
 * scope has ended.
 */
#include "mac/logic/CandidateRenderSequence.h"

namespace tonvik::mac {
namespace {

// Holds the panel still and the progress callback in place for the render, and puts both back
// however the render ends.
class RenderingScope {
  public:
    explicit RenderingScope(CandidateRenderSteps& steps) : steps_(steps) {
        steps_.setRendering(true);
        steps_.refreshProductPanel();
        // The callback keeps a reference to the steps, so it must not outlive them; the destructor
        // replaces it with an empty one.
        steps_.setRenderProgressCallback(
            [&steps = steps_](const std::string& text) { steps.showProgress(text); });
    }
    ~RenderingScope() {
        steps_.setRenderProgressCallback({});
        steps_.setRendering(false);
    }
    RenderingScope(const RenderingScope&) = delete;
    RenderingScope& operator=(const RenderingScope&) = delete;

  private:
    CandidateRenderSteps& steps_;
};

} // namespace

bool candidateRenderAllowed(const CandidateRenderSteps& steps) {
    if (steps.rendering())
        return false;
    return steps.blindPreparationReviewVisible() ? steps.canPrepareCandidates()
                                                 : steps.canEditCandidateCount();
}

bool renderProductCandidates(CandidateRenderSteps& steps) {
    if (!candidateRenderAllowed(steps))
        return false;
    {
        // The inner block ends the scope early, so the refresh below runs with the rendering flag
        // already off.
        RenderingScope scope(steps);
        steps.renderSelectedPreparation();
    }
    steps.refreshFromPanel();
    if (!steps.sheetAttached())
        steps.makeViewFirstResponder();
    // True means the render ran, not that it succeeded.
    return true;
}

} // namespace tonvik::mac
