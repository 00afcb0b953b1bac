#pragma once

// Everything the product surface shows, read from the panel in one pass per refresh, beside the
// view's own facts. The placement and the Options menu work from this record only, so a
// refresh asks the panel each question once.

#include "rows/ListenDecisionLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

// What only the view knows.
struct ProductViewFacts {
    bool rendering = false;          // a synchronous candidate render runs
    bool logoHovered = false;        // the pointer is over the logo button
    bool leftMouseDragging = false;  // the current event is a left-mouse drag
    bool targetBrowserShown = false; // the target browser popover is shown
    bool operator==(const ProductViewFacts&) const = default;
};

struct ProductPanelState {
    ProductViewFacts view;

    // Mode and run.
    std::int32_t modeSegment = 0; // 0 Adjust, 1 blind listen
    bool reviewVisible = false;   // the blind preparation review is shown
    bool projectSwitchBlocked = false;
    bool staleAuditionRecoveryRequired = false;
    bool resumableListenRun = false;
    bool auditionRoutingHandoffActive = false;

    // The comparison presentation, under the names the surface reads.
    bool available = false;
    std::string statusText;
    bool statusHighlighted = false;
    bool statusEmphasized = false;
    bool auditionLevelEditable = false;
    bool retryMutedAvailable = false;
    bool comparisonActionAvailable = false;
    std::string comparisonActionTitle;
    bool applyWinnerAvailable = false;
    std::string applyWithLevelLabel;
    bool applyWithLevelEnabled = false;
    bool keepBeforeAvailable = false;
    bool saveWinnerRenderAvailable = false;
    bool furtherPreparationAvailable = false;
    std::optional<std::int32_t> poolCount;
    bool poolCountEmphasized = false;

    // Adjust mode.
    std::int32_t varyingTargetCount = 0;
    bool touchedTargetCaptureEnabled = false;
    bool anyAdjustTargetRowExpanded = false;

    // The next preparation.
    bool canPrepareCandidates = false;
    bool canEditCandidateCount = false;
    std::vector<std::int32_t> candidateCountChoices;
    std::int32_t selectedCandidateCount = 0;
    std::string preparationRangeText;
    bool nextPreparationIsFurther = false;

    // Audition.
    double auditionLevel = 0.0;
    std::string auditionLevelText;
    bool auditionMutePending = false;
    ListenDecisionSnapshot listenDecision;

    // Status lines and the contextual actions (situation 0: none).
    std::string outputStatus;
    std::string productRunStatus;
    std::string editStatus; // what the last target edit or refused command said
    std::int32_t contextualSituation = 0;
    std::string contextualHeading;

    // What the menus show.
    bool fxTargetPresetEntryPointVisible = false;
    bool rangeFollowsCenter = false;
    bool canEditListenRenderCap = false;
    std::string matchFadeDurationLabel;
    bool visualMode = false;
    bool lowerQualityCandidateRendering = false;
    bool auditionDiscardWarningVisible = true;

    bool operator==(const ProductPanelState&) const = default;
};

// Reads the panel once; asks nothing that changes it.
ProductPanelState gatherProductPanelState(ReaperProbePanel& panel, const ProductViewFacts& view);

// What the surface concludes from the state before it places anything.
struct ProductDerivedState {
    bool adjustMode = false;    // the Adjust segment without the review
    bool runLive = false;       // a Listen Run the user is in
    bool interactive = false;   // no render and no blocking project switch
    bool winnerOnOffer = false; // the run offers its winner
    bool operator==(const ProductDerivedState&) const = default;
};

ProductDerivedState deriveProductState(const ProductPanelState& state);

// The status line's text: the edit status on its own first line, then the run's status. An
// edit status the run's status already holds is not said twice.
std::string productStatusText(const ProductPanelState& state);

} // namespace tonvik::mac
