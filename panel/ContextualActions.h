#pragma once

// The contextual action sheet: the situation the run is in and the rows offered for it.

#include "run/ListenRunSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

enum class ContextualActionCommand : std::int32_t {
    back = 0,
    continueAudition = 1,
    stopAuditionKeepCandidates = 2,
    discardComparison = 3,
    endRun = 4,
    resumeAudition = 5,
    tryCurrentCandidate = 6,
    tryWinner = 7,
    restoreBaseline = 8,
    keepPreviewAndFinish = 9,
    prepareFurtherCandidates = 10,
    keepWinnerAndFinish = 11,
    hearWinnerAgainstBefore = 12,
    keepComparing = 13,
    keepBeforeAndFinish = 14,
    retryRestore = 15,
    restoreProjectSound = 16,
    restoreSettingsFromBeforeApply = 17,
    returnToOwningProject = 18,
    retryRestoreBaseline = 19,
    prepareMoreCandidates = 20,
};

struct ContextualActionEnvironment {
    bool blindPreparationReviewVisible = false;
    bool fxPresetRecoveryActive = false;
    std::int64_t owningProjectIdentity = 0;
    std::string owningProjectName;
    std::string resumeUnavailableReason;
};

struct ContextualActionRow {
    ContextualActionCommand command = ContextualActionCommand::back;
    std::string label;
    std::string detail;
    bool enabled = false;
    std::string disabledReason;

    bool operator==(const ContextualActionRow&) const = default;
};

// situation: 0 no sheet, 1 restore first, 2 a live Candidate Preview, 3 the audition output is
// held, 4 a Baseline Match choice to confirm, 5 a winner or single candidate is ready, 6 a
// prepared comparison can be continued.
struct ContextualActionsPresentation {
    std::int32_t situation = 0;
    std::string heading;
    std::string detail;
    std::string contextKey;
    std::optional<std::string> automaticKey;
    ContextualActionCommand defaultCommand = ContextualActionCommand::back;
    std::vector<ContextualActionRow> rows;

    bool operator==(const ContextualActionsPresentation&) const = default;
};

ContextualActionsPresentation
contextualActionsPresentation(const ListenRunSnapshot& snapshot,
                              const ContextualActionEnvironment& environment);
// The first row with that command; none when there is none.
std::optional<ContextualActionRow>
contextualActionRow(const ContextualActionsPresentation& presentation,
                    ContextualActionCommand command);

} // namespace tonvik
