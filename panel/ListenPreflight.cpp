/*
 * Turns the gathered facts into a list of issues, a readiness answer and the texts of the band.
 * resolveListenPreflight runs the window, target, Level Target and Norm Gain checks in that order,
 * each appending to snapshot.issues, and derives readiness from the finished list.
 * presentListenPreflight then makes section flags and texts from the snapshot, and
 * listenPreflightSectionDetail folds one section's text and issues into a single line. The issue
 * code links these stages: sectionOfIssue decides from it which header an issue belongs to, so a
 * new code needs a place there.
 */
#include "panel/ListenPreflight.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>

namespace tonvik {

namespace {

// NaN and infinity count as missing, so the validation reports them as a required value and not as
// a range error. After a true answer the optional may be dereferenced.
bool finiteValue(const std::optional<double>& value) {
    return value && std::isfinite(*value);
}

// Both ends are included: -35 and -3 pass, -35.1 and -2.9 do not.
bool loudnessInRange(double value) {
    return value >= -35.0 && value <= -3.0;
}

void raise(ListenPreflightSnapshot& snapshot, bool blocking, std::int32_t code,
           std::string message) {
    snapshot.issues.push_back({blocking, code, std::move(message)});
}

// A code outside 0 to 9 belongs to no section. Its issue could still block the preparation, but it
// would set no section flag and appear in no section detail.
std::optional<ListenPreflightSection> sectionOfIssue(std::int32_t code) {
    if (code >= 0 && code <= 1) {
        return ListenPreflightSection::listenWindow;
    }
    if (code >= 2 && code <= 5) {
        return ListenPreflightSection::candidateRenders;
    }
    if (code == 6) {
        return ListenPreflightSection::levelTarget;
    }
    if (code >= 7 && code <= 9) {
        return ListenPreflightSection::normalization;
    }
    return std::nullopt;
}

void resolveWindow(const ListenPreflightInput& input, ListenPreflightSnapshot& snapshot) {
    // The window of a prepared run is taken as it stands. Neither the time selection nor the
    // input's cap is looked at, so codes 0 and 1 cannot arise here.
    if (input.runWindow) {
        snapshot.listenWindow = input.runWindow;
        return;
    }
    const double cap = input.renderCapSeconds;
    const bool capValid = std::isfinite(cap) && cap > 0.0;
    if (!capValid) {
        raise(snapshot, true, 1, "Listen Render Cap must be a finite positive duration.");
    }
    // The selection is checked even when the cap is invalid, so the user sees both problems in one
    // pass. The window itself is built only when both are usable.
    const std::optional<ListenTimeRange>& selection = input.windowCandidates.timeSelection;
    if (!selection || !validListenTimeRange(*selection)) {
        raise(snapshot, true, 0, "Make Reaper time selection at your point-of-interest");
        return;
    }
    if (!capValid) {
        return;
    }
    // A selection from 10 to 30 with a cap of 8 gives a capped end of 18, so the window ends at 18
    // and the last value is true. A selection from 10 to 15 ends at 15 with false, since 18 lies
    // beyond it. The selection's own start and end are kept beside the shortened range.
    const double cappedEnd = selection->start + cap;
    snapshot.listenWindow = ResolvedListenWindow{ListenWindowSource::timeSelection,
                                                 selection->start,
                                                 selection->end,
                                                 selection->start,
                                                 std::min(cappedEnd, selection->end),
                                                 cap,
                                                 cappedEnd < selection->end};
}

void resolveTargets(const ListenTargetReadinessFacts& targets, ListenPreflightSnapshot& snapshot) {
    // With no targets only code 2 is raised, as the next check would just repeat the complaint.
    // That check adds in 64 bits, so two large counts cannot overflow.
    if (targets.totalTargets < 1) {
        raise(snapshot, true, 2, "Capture or add a Tonvik Target.");
    } else if (static_cast<std::int64_t>(targets.varyingTargets) + targets.fixedTargets <= 0) {
        raise(snapshot, true, 3, "Enable at least one varying Tonvik Target.");
    }
    // Stale targets only warn. This test and the next stand apart from the chain above, so their
    // issues can join code 2 or 3.
    if (targets.staleTargets >= 1) {
        raise(snapshot, false, 4, "Unreadable targets will be skipped.");
    }
    if (targets.unsupportedAutomationTargets >= 1) {
        raise(snapshot, true, 5,
              "Change unsupported automated targets to Exclude Automated Targets.");
    }
}

void resolveNormGain(const ListenPreflightInput& input, ListenPreflightSnapshot& snapshot) {
    // States 1 and 5, a usable stage and one the run has bypassed, raise nothing. States 3, 4 and
    // 6 share code 8 and differ only in the message.
    switch (input.appliedLevelTarget.state) {
    case 0:
        // A missing stage matters only when a Level Target is set, and even then it is a hint that
        // does not block.
        if (input.optimizerLevelTarget.mode != CandidateAppliedGainMode::off) {
            raise(snapshot, false, 9,
                  "You can place Tonvik Norm Gain (JSFX) anywhere in a track or master FX "
                  "chain.");
        }
        break;
    case 2:
        raise(snapshot, true, 7, "Remove duplicate Tonvik Norm Gain Stages.");
        break;
    case 3:
        raise(snapshot, true, 8,
              "Place Norm Gain directly in a track or master FX chain before preparing.");
        break;
    case 4:
        raise(snapshot, true, 8, "Repair or remove the stale Tonvik Norm Gain Stage.");
        break;
    case 6:
        raise(snapshot, true, 8,
              "Replace legacy Norm Gain with Tonvik Norm Gain (Fixed), retaining its gain and "
              "placement.");
        break;
    default:
        break;
    }
}

// An absent placement does not equal master, so it is described as a track stage.
std::string stageLocation(const AppliedLevelTargetFacts& facts) {
    if (facts.placement == NormGainStagePlacement::master) {
        return "Master FX";
    }
    return (facts.trackName.empty() ? std::string("Unnamed track") : facts.trackName) +
           " - Track FX";
}

// "%+.1f dB · " of the stored gain (0 when unknown).
std::string signedGainText(const AppliedLevelTargetFacts& facts) {
    const double gain = facts.storedGainDb.value_or(0.0);
    std::string text = formatFixed(gain, 1);
    // Only a missing minus sign is made up for: 2.5 becomes "+2.5 dB" and -3 stays "-3.0 dB". An
    // unknown gain reads "+0.0 dB".
    if (text.front() != '-') {
        text.insert(text.begin(), '+');
    }
    return text + " dB \u00b7 ";
}

// The sentences for states 0 and 3 match the messages in resolveNormGain word for word.
// listenPreflightSectionDetail relies on that to avoid showing them twice, so change both places
// together.
std::string normalizationText(const AppliedLevelTargetFacts& facts) {
    switch (facts.state) {
    case 0:
        return "You can place Tonvik Norm Gain (JSFX) anywhere in a track or master FX chain.";
    case 1:
        // An unknown switch state is shown as "Bypassed".
        return stageLocation(facts) + "\nGain " + signedGainText(facts) +
               (facts.enabled.value_or(false) ? "Enabled" : "Bypassed");
    case 2:
        return "Duplicate Tonvik Norm Gain Stages";
    case 3:
        return "Place Norm Gain directly in a track or master FX chain before preparing.";
    case 4:
        return "Tonvik Norm Gain Stage stale or unreadable";
    case 5:
        return stageLocation(facts) + "\nGain " + signedGainText(facts) +
               "Temporarily bypassed by Tonvik";
    case 6:
        return "Legacy Norm Gain: replace with Tonvik Norm Gain (Fixed).";
    default:
        return {};
    }
}

// The blocked flag of one of the four sections (const or not, as the presentation is).
template <typename Presentation>
auto& blockedFlag(Presentation& presentation, ListenPreflightSection section) {
    // The normalization flag is returned after the switch so that every path yields a reference. A
    // value outside the four sections would land there too, which is why
    // listenPreflightSectionBlocked filters such values first.
    switch (section) {
    case ListenPreflightSection::listenWindow:
        return presentation.windowBlocked;
    case ListenPreflightSection::candidateRenders:
        return presentation.candidateRendersBlocked;
    case ListenPreflightSection::levelTarget:
        return presentation.levelTargetBlocked;
    case ListenPreflightSection::normalization:
        break;
    }
    return presentation.normalizationBlocked;
}

void replaceLineBreaks(std::string& text) {
    // The search resumes 3 characters on, just past the inserted " | ". "Master FX\nGain" becomes
    // "Master FX | Gain".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, " | ");
        at += 3;
    }
}

} // namespace

std::string_view levelTargetModeName(CandidateAppliedGainMode mode) {
    switch (mode) {
    case CandidateAppliedGainMode::lufsIExact:
        return "LUFS-I Exact";
    case CandidateAppliedGainMode::lufsIRange:
        return "LUFS-I Range";
    case CandidateAppliedGainMode::truePeakCeiling:
        return "True Peak Ceiling";
    default:
        return "Off";
    }
}

std::string
candidateAppliedGainRequestValidationMessage(const CandidateAppliedGainRequest& request) {
    // There is no default case: a mode outside the four listed leaves the switch and gets the
    // closing sentence.
    switch (request.mode) {
    case CandidateAppliedGainMode::off:
        return {};
    case CandidateAppliedGainMode::lufsIExact:
        if (!finiteValue(request.lufsIExactTarget)) {
            return "Target LUFS-I is required.";
        }
        if (!loudnessInRange(*request.lufsIExactTarget)) {
            return "Target LUFS-I must be between -35 and -3.";
        }
        return {};
    case CandidateAppliedGainMode::lufsIRange:
        // Both bounds must be present before either is dereferenced, and both must be in range
        // before they are compared. A minimum of -10 with a maximum of -14 passes the range tests
        // and fails the last one; equal bounds are valid.
        if (!finiteValue(request.lufsIRangeMinimum)) {
            return "Minimum LUFS-I is required.";
        }
        if (!finiteValue(request.lufsIRangeMaximum)) {
            return "Maximum LUFS-I is required.";
        }
        if (!loudnessInRange(*request.lufsIRangeMinimum)) {
            return "Range Minimum LUFS-I must be between -35 and -3.";
        }
        if (!loudnessInRange(*request.lufsIRangeMaximum)) {
            return "Range Maximum LUFS-I must be between -35 and -3.";
        }
        if (*request.lufsIRangeMinimum > *request.lufsIRangeMaximum) {
            return "Minimum LUFS-I must not exceed Maximum LUFS-I.";
        }
        return {};
    case CandidateAppliedGainMode::truePeakCeiling:
        if (!finiteValue(request.truePeakCeiling)) {
            return "Ceiling dBTP is required.";
        }
        // A ceiling of exactly 0 is valid, and no lower limit applies.
        if (*request.truePeakCeiling > 0.0) {
            return "Ceiling dBTP must not exceed 0.";
        }
        return {};
    }
    return "Select a valid Level Target.";
}

ListenPreflightSnapshot resolveListenPreflight(const ListenPreflightInput& input) {
    ListenPreflightSnapshot snapshot;
    snapshot.targets = input.targets;
    snapshot.candidatesToPrepare = input.candidatesToPrepare;
    snapshot.optimizerLevelTarget = input.optimizerLevelTarget;
    snapshot.appliedLevelTarget = input.appliedLevelTarget;
    // A prepared run brings its own cap, so the cap shown belongs to the window shown.
    snapshot.renderCapSeconds =
        input.runWindow ? input.runWindow->renderCapSeconds : input.renderCapSeconds;
    resolveWindow(input, snapshot);
    resolveTargets(input.targets, snapshot);
    std::string levelTargetMessage =
        candidateAppliedGainRequestValidationMessage(input.optimizerLevelTarget);
    if (!levelTargetMessage.empty()) {
        raise(snapshot, true, 6, std::move(levelTargetMessage));
    }
    resolveNormGain(input, snapshot);
    // This has to follow all four checks, because it reads the finished issue list. Warnings and
    // hints do not count against readiness, but a window must exist.
    snapshot.ordinaryPreparationReady =
        snapshot.listenWindow.has_value() &&
        std::none_of(snapshot.issues.begin(), snapshot.issues.end(),
                     [](const ListenPreflightIssue& issue) { return issue.blocking; });
    return snapshot;
}

ListenPreflightPresentation presentListenPreflight(const ListenPreflightSnapshot& snapshot) {
    ListenPreflightPresentation presentation;
    for (const ListenPreflightIssue& issue : snapshot.issues) {
        const std::optional<ListenPreflightSection> section = sectionOfIssue(issue.code);
        // Codes 4 and 9 are raised as non-blocking, so they appear in the issue list without
        // marking their header as blocked.
        if (issue.blocking && section) {
            blockedFlag(presentation, *section) = true;
        }
    }
    presentation.windowText = "No Listen Window";
    if (snapshot.listenWindow) {
        presentation.windowText = "Window ";
        presentation.windowText += formatFixed(snapshot.listenWindow->start, 2);
        presentation.windowText += "s - ";
        presentation.windowText += formatFixed(snapshot.listenWindow->end, 2);
        presentation.windowText += "s";
    }
    presentation.renderCapText = "Render window cap: ";
    presentation.renderCapText += formatFixed(snapshot.renderCapSeconds, 3);
    presentation.renderCapText += "s";
    presentation.candidateRendersText = "Prepared Candidate Count: ";
    appendInteger(presentation.candidateRendersText, snapshot.preparedCandidateCount);
    presentation.levelTargetText = levelTargetModeName(snapshot.optimizerLevelTarget.mode);
    // The message is worked out again from the request and put on a second line, as in "LUFS-I
    // Exact" followed by "Target LUFS-I is required."
    const std::string message =
        candidateAppliedGainRequestValidationMessage(snapshot.optimizerLevelTarget);
    if (!message.empty()) {
        presentation.levelTargetText += '\n';
        presentation.levelTargetText += message;
    }
    presentation.normalizationText = normalizationText(snapshot.appliedLevelTarget);
    presentation.issues = snapshot.issues;
    return presentation;
}

std::string_view listenPreflightSectionTitle(ListenPreflightSection section, bool compact) {
    switch (section) {
    case ListenPreflightSection::listenWindow:
        return compact ? "Window" : "Listen Window";
    case ListenPreflightSection::candidateRenders:
        return compact ? "Renders" : "Candidate Renders";
    case ListenPreflightSection::levelTarget:
        return compact ? "Level" : "Level Target";
    case ListenPreflightSection::normalization:
        return compact ? "Normalize" : "Normalization";
    }
    return {};
}

bool listenPreflightSectionBlocked(const ListenPreflightPresentation& presentation,
                                   ListenPreflightSection section) {
    // An empty title marks a value outside the four sections. Without this test blockedFlag would
    // answer with the normalization flag for it.
    if (!listenPreflightSectionTitle(section, false).empty()) {
        return blockedFlag(presentation, section);
    }
    return false;
}

std::string listenPreflightSectionDetail(const ListenPreflightPresentation& presentation,
                                         ListenPreflightSection section) {
    std::string text;
    switch (section) {
    case ListenPreflightSection::listenWindow:
        text = presentation.windowText + " | " + presentation.renderCapText;
        break;
    case ListenPreflightSection::candidateRenders:
        text = presentation.candidateRendersText;
        break;
    case ListenPreflightSection::levelTarget:
        text = presentation.levelTargetText;
        break;
    case ListenPreflightSection::normalization:
        text = presentation.normalizationText;
        break;
    }
    // Line breaks go before the issues are compared and appended, so the search below runs on the
    // same flattened text that is returned.
    replaceLineBreaks(text);
    for (const ListenPreflightIssue& issue : presentation.issues) {
        // An issue already contained in the text is left out. An invalid Level Target is the usual
        // case, since its message is part of levelTargetText. "Remove duplicate Tonvik Norm Gain
        // Stages." is not contained in the text for state 2, so it is appended after " | ".
        if (sectionOfIssue(issue.code) != section || issue.message.empty() ||
            text.find(issue.message) != std::string::npos) {
            continue;
        }
        if (!text.empty()) {
            text += " | ";
        }
        text += issue.message;
    }
    return text;
}

} // namespace tonvik
