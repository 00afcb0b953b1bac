#pragma once

// The synchronous render of the prepared contenders from the prepare button or the primary
// action: the panel is held still while the main thread renders, progress texts are shown as
// they come, and everything is put back afterwards.

#include <functional>
#include <string>

namespace tonvik::mac {

using RenderProgressCallback = std::function<void(const std::string&)>;

// What the view does at each step.
class CandidateRenderSteps {
  public:
    virtual ~CandidateRenderSteps() = default;
    virtual bool rendering() const = 0;
    virtual void setRendering(bool rendering) = 0;
    virtual bool blindPreparationReviewVisible() const = 0;
    virtual bool canPrepareCandidates() const = 0;
    virtual bool canEditCandidateCount() const = 0;
    virtual void refreshProductPanel() = 0;
    // The panel's setRenderProgressCallback; an empty function clears it.
    virtual void setRenderProgressCallback(RenderProgressCallback callback) = 0;
    // Writes a progress text into the run status and displays the view and its window at once.
    virtual void showProgress(const std::string& text) = 0;
    virtual void renderSelectedPreparation() = 0;
    virtual void refreshFromPanel() = 0;
    virtual bool sheetAttached() const = 0;
    virtual void makeViewFirstResponder() = 0;
};

// Whether the render may start now: not already rendering, and in review the panel can prepare,
// otherwise it can edit the contender count.
bool candidateRenderAllowed(const CandidateRenderSteps& steps);

// Runs the whole sequence when allowed; answers whether it ran.
bool renderProductCandidates(CandidateRenderSteps& steps);

} // namespace tonvik::mac
