// The candidate render's steps in their order, the progress texts that reach the status while it
// renders, and the states in which it does not start.

#include "mac/logic/CandidateRenderSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik::mac {
namespace {

// Answers the sequence's questions from public fields that a test sets beforehand, and logs each
// action as text, so one vector comparison covers both the steps and their order. The queries
// leave no entry in the log.
class RecordingSteps : public CandidateRenderSteps {
  public:
    bool renderingNow = false;
    bool review = false;
    bool canPrepare = true;
    bool canEditCount = true;
    bool sheet = false;
    std::vector<std::string> progressDuringRender = {"Rendering 1 of 2", "Rendering 2 of 2"};
    std::vector<std::string> log;

    bool rendering() const override { return renderingNow; }
    // Stores the flag as well as logging it, so that the render step can tell whether it runs
    // while the panel is held.
    void setRendering(bool rendering) override {
        renderingNow = rendering;
        log.push_back(rendering ? "rendering on" : "rendering off");
    }
    bool blindPreparationReviewVisible() const override { return review; }
    bool canPrepareCandidates() const override { return canPrepare; }
    bool canEditCandidateCount() const override { return canEditCount; }
    void refreshProductPanel() override { log.push_back("refresh product panel"); }
    // An empty callback means clearing, and the log tells the two uses apart. The stored callback
    // is tested after the move, since the parameter may no longer hold it.
    void setRenderProgressCallback(RenderProgressCallback callback) override {
        progress_ = std::move(callback);
        log.push_back(progress_ ? "progress installed" : "progress cleared");
    }
    void showProgress(const std::string& text) override { log.push_back("show " + text); }
    void renderSelectedPreparation() override {
        // The entry depends on the flag at this moment: a render started before setRendering(true)
        // would log "render while free" and fail the comparison.
        log.push_back(renderingNow ? "render while held" : "render while free");
        // The host reports its progress through the panel's callback while the render blocks.
        for (const std::string& text : progressDuringRender)
            if (progress_)
                progress_(text);
    }
    void refreshFromPanel() override { log.push_back("refresh from panel"); }
    bool sheetAttached() const override { return sheet; }
    void makeViewFirstResponder() override { log.push_back("first responder"); }

  private:
    RenderProgressCallback progress_;
};

TEST(CandidateRenderSequence, HoldsThePanelShowsEachProgressTextAndPutsEverythingBack) {
    RecordingSteps steps;
    ASSERT_TRUE(renderProductCandidates(steps));
    // The two "show" entries fall between the render and the clearing, so the callback must be in
    // place before the render starts and removed only after it returns. The panel is released
    // before it is refreshed, and the focus comes last.
    const std::vector<std::string> expected = {
        "rendering on",          "refresh product panel", "progress installed", "render while held",
        "show Rendering 1 of 2", "show Rendering 2 of 2", "progress cleared",   "rendering off",
        "refresh from panel",    "first responder",
    };
    EXPECT_EQ(steps.log, expected);
    EXPECT_FALSE(steps.renderingNow);
}

TEST(CandidateRenderSequence, AnAttachedSheetKeepsTheKeyboard) {
    RecordingSteps steps;
    steps.sheet = true;
    ASSERT_TRUE(renderProductCandidates(steps));
    // The sequence ends at the refresh: with a sheet attached, the "first responder" entry that
    // otherwise closes the log is absent.
    EXPECT_EQ(steps.log.back(), "refresh from panel");
}

TEST(CandidateRenderSequence, StartsOnlyWhenTheCommandIsAllowedNow) {
    struct Case {
        const char* name;
        bool rendering, review, canPrepare, canEditCount, runs;
    };
    // In review canPrepare decides, otherwise canEditCount does. The four rows that are not
    // rendering give the two flags opposite values, so consulting the wrong one would turn the
    // result around. The first row shows that a running render refuses even with both flags set.
    const std::vector<Case> cases = {
        {"already rendering", true, false, true, true, false},
        {"review, can prepare", false, true, true, false, true},
        {"review, cannot prepare", false, true, false, true, false},
        {"listen, count editable", false, false, false, true, true},
        {"listen, count fixed", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSteps steps;
        steps.renderingNow = c.rendering;
        steps.review = c.review;
        steps.canPrepare = c.canPrepare;
        steps.canEditCount = c.canEditCount;
        EXPECT_EQ(candidateRenderAllowed(steps), c.runs);
        EXPECT_EQ(renderProductCandidates(steps), c.runs);
        // A refused render must leave no trace, not even a switch of the rendering flag.
        if (!c.runs)
            EXPECT_TRUE(steps.log.empty());
    }
}

} // namespace
} // namespace tonvik::mac
