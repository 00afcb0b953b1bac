#pragma once

// What the ordinary panel surface shows of the comparison in the Blind mode segment.

#include <cstdint>
#include <string>

namespace tonvik {

struct ComparisonPresentation {
    bool comparisonVisible = false; // the blind preparation review is not open
    bool visualDecisionAvailable = false;
    bool runCompleted = false;
    std::string runStatus;
    bool outputNormal = false;
    bool mutedRetryAvailable = false;
    std::string comparisonActionTitle;
    bool comparisonAvailable = false;
    bool applyWinnerAvailable = false;
    std::string applyWithLevelLabel;
    bool applyWithLevelAvailable = false;
    bool keepBeforeAvailable = false;
    bool winnerAuditionAvailable = false;
    bool furtherRefinementOffered = false;
    std::int32_t furtherCandidateCount = 0; // when furtherCandidatesAvailable
    bool furtherCandidatesAvailable = false;
    bool extendsUnfinishedIteration = false;

    bool operator==(const ComparisonPresentation&) const = default;
};

} // namespace tonvik
