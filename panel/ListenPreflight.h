#pragma once

// The Listen preflight: what the panel gathers from the host and the run before a preparation,
// the issues found in it and the texts of the preflight band.

#include "model/CandidateAppliedGain.h"
#include "model/ListenWindow.h"
#include "model/NormGainStage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

// How the adjust targets take part: every target counts in totalTargets and in exactly one
// other class, except that an unsupported-automation target also counts as varying or fixed.
struct ListenTargetReadinessFacts {
    std::int32_t totalTargets = 0;
    std::int32_t varyingTargets = 0;
    std::int32_t fixedTargets = 0;
    std::int32_t automationExcludedTargets = 0;
    std::int32_t participationOffTargets = 0;
    std::int32_t hiddenTargets = 0;
    std::int32_t staleTargets = 0;
    std::int32_t unsupportedAutomationTargets = 0;

    bool operator==(const ListenTargetReadinessFacts&) const = default;
};

struct CandidatesToPrepareFact {
    std::int32_t value = 2; // candidates the next preparation makes
    bool locked = false;    // the count cannot be edited now

    bool operator==(const CandidatesToPrepareFact&) const = default;
};

// The Norm Gain stage that applies the Level Target. state: 0 none, 1 one usable stage,
// 2 duplicates, 3 only nested, 4 stale or unreadable, 5 bypassed by the run, 6 legacy effect.
struct AppliedLevelTargetFacts {
    std::int32_t state = 0;
    std::optional<NormGainStagePlacement> placement;
    std::string trackName;
    std::optional<double> storedGainDb;
    std::optional<bool> enabled;

    bool operator==(const AppliedLevelTargetFacts&) const = default;
};

struct ListenPreflightInput {
    ListenWindowCandidates windowCandidates;
    std::optional<ResolvedListenWindow> runWindow; // of the prepared run
    double renderCapSeconds = 8.0;
    ListenTargetReadinessFacts targets;
    CandidatesToPrepareFact candidatesToPrepare;
    CandidateAppliedGainRequest optimizerLevelTarget;
    AppliedLevelTargetFacts appliedLevelTarget;
};

struct ListenPreflightIssue {
    bool blocking = false; // prevents an ordinary preparation; else a warning or hint
    std::int32_t code = 0; // 0-9
    std::string message;

    bool operator==(const ListenPreflightIssue&) const = default;
};

struct ListenPreflightSnapshot {
    std::optional<ResolvedListenWindow> listenWindow;
    double renderCapSeconds = 8.0;
    ListenTargetReadinessFacts targets;
    CandidatesToPrepareFact candidatesToPrepare;
    std::int32_t preparedCandidateCount = 0; // the current run's
    CandidateAppliedGainRequest optimizerLevelTarget;
    AppliedLevelTargetFacts appliedLevelTarget;
    std::vector<ListenPreflightIssue> issues; // in the order raised
    bool ordinaryPreparationReady = false;
};

// The four collapsible headers of the preflight band, each with the issues it shows.
enum class ListenPreflightSection : std::int32_t {
    // no usable time selection (0), a render cap that is no finite positive duration (1)
    listenWindow = 0,
    // no target (2), no varying target (3), unreadable targets skipped (4), automated targets
    // the run cannot vary (5)
    candidateRenders = 1,
    // a Level Target that is not valid (6)
    levelTarget = 2,
    // duplicate Norm Gain stages (7), a stage nested, stale or legacy (8), no stage while a
    // Level Target is set, a hint (9)
    normalization = 3,
};

struct ListenPreflightPresentation {
    std::string windowText;
    std::string renderCapText;
    std::string candidateRendersText;
    std::string levelTargetText;
    std::string normalizationText;
    bool windowBlocked = false;
    bool candidateRendersBlocked = false;
    bool levelTargetBlocked = false;
    bool normalizationBlocked = false;
    std::vector<ListenPreflightIssue> issues;
};

ListenPreflightSnapshot resolveListenPreflight(const ListenPreflightInput& input);
ListenPreflightPresentation presentListenPreflight(const ListenPreflightSnapshot& snapshot);
// Empty for a value outside the four sections.
std::string_view listenPreflightSectionTitle(ListenPreflightSection section, bool compact);
bool listenPreflightSectionBlocked(const ListenPreflightPresentation& presentation,
                                   ListenPreflightSection section);
std::string listenPreflightSectionDetail(const ListenPreflightPresentation& presentation,
                                         ListenPreflightSection section);
// "LUFS-I Exact", "LUFS-I Range", "True Peak Ceiling", and "Off" for any other mode.
std::string_view levelTargetModeName(CandidateAppliedGainMode mode);
// Empty when the request is valid, else one fixed sentence.
std::string
candidateAppliedGainRequestValidationMessage(const CandidateAppliedGainRequest& request);

} // namespace tonvik
