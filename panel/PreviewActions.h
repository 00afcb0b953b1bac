#pragma once

// The preview buttons and the answers of the close and focus prompts.

#include <cstdint>
#include <string>

namespace tonvik {

enum class NativePanelPreviewAction : std::int32_t {
    none = 0,
    previewBefore = 1,
    previewCandidate = 2,
    previewWinner = 3,
    applyPreviewCandidate = 4,
    restoreBaseline = 5,
};

// An empty title with action none: the button is absent.
struct PreviewActionsPresentation {
    std::string primaryTitle;
    NativePanelPreviewAction primaryAction = NativePanelPreviewAction::none;
    std::string secondaryTitle;
    NativePanelPreviewAction secondaryAction = NativePanelPreviewAction::none;

    bool operator==(const PreviewActionsPresentation&) const = default;
};

enum class CandidatePreviewCloseDecision : std::int32_t {
    cancel = 0,
    restoreAndClose = 1,
    applyAndClose = 2,
    discardRunAndClose = 3,
};

enum class AuditionFocusDecision : std::int32_t {
    keepAudition = 0,
    stopAudition = 1,
    discardRun = 2,
};

enum class PreviewFocusDecision : std::int32_t {
    keepPreview = 0,
    restoreBaseline = 1,
    applyPreviewCandidate = 2,
};

} // namespace tonvik
