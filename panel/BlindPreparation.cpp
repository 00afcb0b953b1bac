/*
 * Composes the text of the blind preparation review and decides which Level Target fields it
 * offers. The review text is gathered as a list of lines, in display order, from the preflight
 * snapshot and the draft being edited, and joined only at the end. Window, cap and Level Target
 * come together there: the draft supplies what the user asks for, the snapshot what the project
 * allows. The stage helpers answer with an empty string when there is nothing to say, and the
 * caller then leaves the line out. No state is kept between calls.
 */
#include "panel/BlindPreparation.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace tonvik {

namespace {

constexpr const char* kNormalizationOnApply = "Rendered-candidate normalization on live apply: ";
// A whole sentence, shown without a caption, so both stage functions return it as it is instead of
// appending it to a prefix.
constexpr const char* kNestedStage =
    "Place Norm Gain directly in a track or master FX chain before preparing.";
constexpr const char* kExactGainNote =
    "Candidate Preview and applied candidates use each candidate's exact render-derived gain. "
    "Manual preview edits are not remeasured.";

// A lock reason goes before everything else: while it is set, neither the resolved window nor the
// draft's cap is shown.
std::string windowLine(const BlindPreparationReviewSnapshot& snapshot,
                       const BlindPreparationDraft& draft) {
    std::string line = "Audition window: ";
    if (!snapshot.windowLockReason.empty()) {
        line += snapshot.windowLockReason;
        return line;
    }
    const std::optional<ResolvedListenWindow>& window = snapshot.preflight.listenWindow;
    if (!window) {
        line += "Not available";
        return line;
    }
    const double cap = draft.renderWindowCapSeconds;
    // The cap counts from the window's start and stops at the end of the source: start 3, cap 8
    // and source end 20 give 11, while source end 9 gives 9. A zero, negative, infinite or NaN cap
    // falls back to the resolved end.
    const double end = std::isfinite(cap) && cap > 0.0
                           ? std::min(window->sourceEnd, window->start + cap)
                           : window->end;
    line += formatFixed(window->start, 2);
    line += "s - ";
    line += formatFixed(end, 2);
    line += "s";
    return line;
}

std::string countLine(const char* caption, std::int32_t count) {
    std::string line = caption;
    appendInteger(line, count);
    return line;
}

// A missing value still gets its line, marked as required, so the user sees what the chosen mode
// lacks.
void appendValueLine(std::vector<std::string>& lines, const char* caption,
                     const std::optional<double>& value) {
    std::string line = caption;
    line += value ? reviewNumber(*value) : std::string("Required");
    lines.push_back(std::move(line));
}

// Only the values the current mode uses are listed; values the request still holds for another
// mode stay out of the text.
void appendLevelTargetLines(std::vector<std::string>& lines,
                            const CandidateAppliedGainRequest& levelTarget) {
    std::string line = "Level Target: ";
    line += levelTargetModeName(levelTarget.mode);
    lines.push_back(std::move(line));
    switch (levelTarget.mode) {
    case CandidateAppliedGainMode::lufsIExact:
        appendValueLine(lines, "Target LUFS-I: ", levelTarget.lufsIExactTarget);
        break;
    case CandidateAppliedGainMode::lufsIRange:
        appendValueLine(lines, "Minimum LUFS-I: ", levelTarget.lufsIRangeMinimum);
        appendValueLine(lines, "Maximum LUFS-I: ", levelTarget.lufsIRangeMaximum);
        break;
    case CandidateAppliedGainMode::truePeakCeiling:
        appendValueLine(lines, "Ceiling dBTP: ", levelTarget.truePeakCeiling);
        break;
    default:
        break;
    }
}

// With a Level Target: what rendered-candidate normalization can do, by the stage's state.
std::string normalizationLine(const AppliedLevelTargetFacts& stage) {
    std::string line = kNormalizationOnApply;
    switch (stage.state) {
    case 0:
        line += "Unavailable \u2014 add one Tonvik Norm Gain Stage";
        return line;
    case 1:
        // A stage whose enabled flag is absent reads as bypassed.
        line += stage.enabled.value_or(false) ? "Enabled" : "Bypassed";
        return line;
    case 2:
        line += "Unavailable \u2014 remove duplicate Tonvik Norm Gain Stages";
        return line;
    case 3:
        return kNestedStage;
    case 4:
        line += "Unavailable \u2014 repair or remove the unreadable Tonvik Norm Gain Stage";
        return line;
    case 5:
        line += "Temporarily unavailable during active audition";
        return line;
    case 6:
        return "Replace the legacy Norm Gain with Tonvik Norm Gain (Fixed), retaining its gain "
               "and placement.";
    default:
        // An unknown state drops the caption too, so that the caller adds no line with nothing
        // after it.
        return {};
    }
}

// Without a Level Target only a stage that stands in the way is named.
std::string stageProblemLine(const AppliedLevelTargetFacts& stage) {
    // States 0, 1, 5 and 6 give no line here, though normalizationLine has a text for each of
    // them.
    switch (stage.state) {
    case 2:
        return "Norm Gain Stage: Unavailable \u2014 remove duplicate Tonvik Norm Gain Stages";
    case 3:
        return kNestedStage;
    case 4:
        return "Norm Gain Stage: Unavailable \u2014 repair or remove the unreadable Tonvik Norm "
               "Gain Stage";
    default:
        return {};
    }
}

void appendNormGainLines(std::vector<std::string>& lines, const AppliedLevelTargetFacts& stage,
                         CandidateAppliedGainMode mode) {
    const std::string line =
        mode == CandidateAppliedGainMode::off ? stageProblemLine(stage) : normalizationLine(stage);
    if (!line.empty()) {
        lines.push_back(line);
    }
    // The note depends on the mode alone, so it appears even when the stage gave no line.
    if (mode != CandidateAppliedGainMode::off) {
        lines.emplace_back(kExactGainNote);
    }
}

} // namespace

BlindPreparationLevelTargetFields blindPreparationLevelTargetFields(CandidateAppliedGainMode mode,
                                                                    bool editable) {
    // The fields start out false, which is the whole answer for a review that may not be edited.
    BlindPreparationLevelTargetFields fields;
    if (!editable) {
        return fields;
    }
    fields.targetLufsI = mode == CandidateAppliedGainMode::lufsIExact;
    fields.minimumLufsI = mode == CandidateAppliedGainMode::lufsIRange;
    fields.maximumLufsI = mode == CandidateAppliedGainMode::lufsIRange;
    fields.ceilingDbtp = mode == CandidateAppliedGainMode::truePeakCeiling;
    return fields;
}

std::string blindPreparationReviewText(const BlindPreparationReviewSnapshot& snapshot,
                                       const BlindPreparationDraft& draft) {
    std::vector<std::string> lines{windowLine(snapshot, draft)};
    if (snapshot.retainedCandidateCount > 0) {
        lines.push_back(countLine("Retained candidates: ", snapshot.retainedCandidateCount));
    }
    if (snapshot.tournamentPoolCount > 0) {
        lines.push_back(countLine("Tournament pool: ", snapshot.tournamentPoolCount));
    }
    appendLevelTargetLines(lines, draft.levelTarget);
    lines.push_back(countLine("Varying targets: ", snapshot.preflight.targets.varyingTargets));
    appendNormGainLines(lines, snapshot.preflight.appliedLevelTarget, draft.levelTarget.mode);
    for (const ListenPreflightIssue& issue : snapshot.preflight.issues) {
        // Issues with a code outside 0 to 5 are skipped; the others keep the preflight's order.
        if (issue.code >= 0 && issue.code <= 5) {
            lines.push_back(issue.message);
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        // Testing the text for emptiness is enough to place the separators, because the first line
        // always begins with its caption.
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

// The values of unused modes count as well, so a change to a hidden value makes the requests
// differ. A NaN equals nothing, not even itself.
bool sameLevelTargetRequest(const CandidateAppliedGainRequest& a,
                            const CandidateAppliedGainRequest& b) {
    return a.mode == b.mode && a.lufsIExactTarget == b.lufsIExactTarget &&
           a.lufsIRangeMinimum == b.lufsIRangeMinimum &&
           a.lufsIRangeMaximum == b.lufsIRangeMaximum && a.truePeakCeiling == b.truePeakCeiling;
}

std::string reviewNumber(double value) {
    std::ostringstream stream;
    // The classic locale keeps the point as decimal sign and leaves out digit grouping, whatever
    // the global locale is. A third comes out as 0.3333333333, and ten billion as 1e+10.
    stream.imbue(std::locale::classic());
    stream.precision(10);
    stream << value;
    return stream.str();
}

} // namespace tonvik
