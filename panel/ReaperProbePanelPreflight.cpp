// What the panel gathers for the Listen preflight, and the one-line automation summary.

#include "panel/ReaperProbePanel.h"

#include "model/NumberText.h"

#include <cmath>

namespace tonvik {

namespace {

// Sorts each target into the first group that fits, so the order of the tests is part of the
// result. Reads and targets are paired by index, which needs at least as many targets as reads.
ListenTargetReadinessFacts targetReadiness(const AdjustTargetList& targets,
                                           const std::vector<TargetRead>& reads) {
    ListenTargetReadinessFacts facts;
    for (std::size_t k = 0; k < reads.size(); ++k) {
        const CapturedTarget& target = targets.targets[k];
        const TargetRead& read = reads[k];
        ++facts.totalTargets;
        // Tested before hidden, so a hidden row whose value cannot be read counts as stale.
        if (!target.searchSetup || !read.valueReadable) {
            ++facts.staleTargets;
        } else if (target.hidden) {
            ++facts.hiddenTargets;
        } else if (!target.participates) {
            ++facts.participationOffTargets;
        } else if (read.excludedByAutomation(target)) {
            ++facts.automationExcludedTargets;
        } else {
            // Counted on top of varying or fixed, not instead of them. One hidden row, one varying
            // row and one fixed row with unsupported automation give a total of 3 with hidden,
            // varying, fixed and unsupported each at 1.
            if (!read.automationWriteUnsupported.empty()) {
                ++facts.unsupportedAutomationTargets;
            }
            ++(read.varies(target) ? facts.varyingTargets : facts.fixedTargets);
        }
    }
    return facts;
}

// Condenses the discovery into a state number: 0 for none, 2 for duplicates, 3 for nested only, 4
// when no state can be read, 6 for a legacy stage, 5 during a handoff and 1 otherwise. The other
// fields are filled in only for 1, 5 and 6.
AppliedLevelTargetFacts
appliedLevelTarget(HostAdapter& host, const NormGainStageDiscovery& discovery, bool handoffActive) {
    AppliedLevelTargetFacts facts;
    switch (discovery.status) {
    case NormGainStageDiscoveryStatus::none:
        facts.state = 0;
        return facts;
    case NormGainStageDiscoveryStatus::duplicates:
        facts.state = 2;
        return facts;
    case NormGainStageDiscoveryStatus::nestedOnly:
        facts.state = 3;
        return facts;
    default:
        break;
    }
    // Without an identity there is no state either, so past the check below the identity is known
    // to be set and can be dereferenced.
    const std::optional<NormGainStageState> state =
        discovery.identity ? host.readNormGainStageState(*discovery.identity) : std::nullopt;
    if (!state) {
        facts.state = 4;
        return facts;
    }
    // Legacy outranks the handoff: a legacy stage gives 6 whether or not output is active.
    facts.state = state->legacy ? 6 : (handoffActive ? 5 : 1);
    facts.placement = discovery.identity->placement;
    facts.trackName = discovery.identity->trackName;
    facts.storedGainDb = state->gainDb;
    facts.enabled = state->enabled;
    return facts;
}

// "; 2 hidden targets": a count with its singular or plural noun, only when above 0.
void appendCount(std::string& text, std::int32_t count, const char* singular, const char* plural) {
    if (count <= 0) {
        return;
    }
    text += "; ";
    appendInteger(text, count);
    text += count == 1 ? singular : plural;
}

} // namespace

ListenPreflightSnapshot ReaperProbePanel::listenPreflightSnapshot() const {
    HostAdapter& host = *hostAdapter_;
    const ListenRunSnapshot run = runSnapshot();
    ListenPreflightInput input;
    input.runWindow = run.listenWindow;
    input.windowCandidates = host.listenWindowCandidates();
    const double cap = refresh_.settings().listenRenderCapSeconds(host);
    // A cap that is zero, negative, infinite or not a number falls back to 8 seconds, so the
    // preflight gets a finite positive length.
    input.renderCapSeconds = std::isfinite(cap) && cap > 0.0 ? cap : 8.0;
    input.candidatesToPrepare.value =
        refresh_.settings().preparationCount(host, run.listenWindow.has_value());
    input.candidatesToPrepare.locked = !canEditCandidateCount();
    input.optimizerLevelTarget = runSettings_.levelTarget;
    input.targets = targetReadiness(adjustTargets_, adjustTargetReads());
    input.appliedLevelTarget =
        appliedLevelTarget(host, refresh_.normGainDiscovery(host), run.outputActive);
    ListenPreflightSnapshot snapshot = resolveListenPreflight(input);
    // Not part of the preflight input, so it is added to the resolved snapshot from the same run
    // snapshot.
    snapshot.preparedCandidateCount = run.preparedCandidateCount;
    return snapshot;
}

// Groups rows by its own order, not that of targetReadiness: hidden comes first and stale rows
// have no group, so a hidden row that cannot be read is hidden here but stale there.
std::string ReaperProbePanel::automationPreflightSummary() const {
    std::int32_t varying = 0;
    std::int32_t excluded = 0;
    std::int32_t participationOff = 0;
    std::int32_t hidden = 0;
    std::int32_t unsupported = 0;
    const std::vector<TargetRead>& reads = adjustTargetReads();
    for (std::size_t k = 0; k < reads.size(); ++k) {
        const CapturedTarget& target = adjustTargets_.targets[k];
        const TargetRead& read = reads[k];
        if (target.hidden) {
            ++hidden;
        } else if (!target.participates) {
            ++participationOff;
        } else if (read.excludedByAutomation(target)) {
            ++excluded;
        } else {
            varying += read.varies(target) ? 1 : 0;
            unsupported += read.automationWriteUnsupported.empty() ? 0 : 1;
        }
    }
    // The varying count is shown even at zero, the others only above it. One varying and two
    // hidden targets give "Listen varies 1 target; 2 hidden targets".
    std::string text = "Listen varies ";
    appendInteger(text, varying);
    text += varying == 1 ? " target" : " targets";
    appendCount(text, excluded, " automated target excluded", " automated targets excluded");
    appendCount(text, participationOff, " target participation off", " targets participation off");
    appendCount(text, hidden, " hidden target", " hidden targets");
    appendCount(text, unsupported, " unsupported automation row", " unsupported automation rows");
    return text;
}

} // namespace tonvik
