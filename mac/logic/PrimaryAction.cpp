/*
 * Tests the facts in order of priority and returns at the first match: a running render outranks
 * everything, and a visible review outranks a winner on offer.
 */
#include "mac/logic/PrimaryAction.h"

namespace tonvik::mac {

PrimaryAction primaryAction(const PrimaryActionFacts& facts) {
    if (facts.rendering)
        return PrimaryAction::ignore;
    if (facts.selectedModeSegment == 0)
        return PrimaryAction::switchToBlind;
    if (facts.blindPreparationReviewVisible)
        return PrimaryAction::renderCandidates;
    if (facts.applyWinnerAvailable)
        return PrimaryAction::applyWinnerWithoutLevel;
    return PrimaryAction::endRun;
}

} // namespace tonvik::mac
