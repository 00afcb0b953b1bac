/*
 * Decides which of a candidate's values a live preview writes and which it holds, or refuses the
 * candidate as a whole. The record is first checked against the origin's identity; then each
 * active plan is matched to exactly one recorded value, which is classed by its render status and
 * the plan's before value. The caller gets a full resolution or a message, not a partial list. A
 * held entry of that resolution can later be turned into a live manual edit in place.
 */
#include "candidates/PreviewResolution.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tonvik {

namespace {

constexpr const char* kIdentityUnavailable =
    "Candidate identity, media, or audition revision is unavailable";
constexpr const char* kIdentityStale = "Candidate identity or audition revision is stale";
constexpr const char* kProvenanceAmbiguous = "Candidate target provenance is missing or ambiguous";
constexpr const char* kNotRenderConfirmed = "Candidate target value is not render-confirmed";
constexpr const char* kNothingEligible = "Candidate has no preview-eligible target values";

PreviewResolutionResult refused(const char* message) {
    return {std::nullopt, message};
}

// Returns null when the record may be used. A zero in the record means unavailable, a zero in the
// origin means not compared: origin revision 0 accepts record revision 7, while origin revision 6
// is stale.
const char* identityRefusal(const CandidateRecord& record, const PreviewOrigin& origin) {
    // Both sides must say Before to drop the need for a candidate id and render handle; otherwise
    // the stricter branch applies.
    if (origin.kind == PreviewKind::before && record.isBefore) {
        if (record.auditionRevision == 0) {
            return kIdentityUnavailable;
        }
    } else {
        if (record.candidateId == 0 || !record.renderHandle || record.auditionRevision == 0) {
            return kIdentityUnavailable;
        }
        if (origin.candidateId != 0 && origin.candidateId != record.candidateId) {
            return kIdentityStale;
        }
    }
    if (origin.auditionRevision != 0 && origin.auditionRevision != record.auditionRevision) {
        return kIdentityStale;
    }
    return nullptr;
}

} // namespace

PreviewResolutionResult resolveCandidatePreview(const CandidateRecord& record,
                                                const std::vector<CandidateTargetPlan>& plans,
                                                PreviewOrigin origin) {
    if (const char* refusal = identityRefusal(record, origin)) {
        return refused(refusal);
    }
    // Must follow the identity check, which would otherwise compare the record with itself.
    origin.candidateId = record.candidateId;
    origin.auditionRevision = record.auditionRevision;
    origin.candidate = record;

    // Each target's values counted once: a record holds one value per target.
    struct Occurrence {
        std::size_t count = 0;
        const CandidateTargetValue* first = nullptr;
    };
    // The keys and pointers refer into the record's values, which must stay unchanged while the
    // map is used.
    std::unordered_map<std::string_view, Occurrence> occurrences;
    occurrences.reserve(record.values.size());
    for (const CandidateTargetValue& value : record.values) {
        Occurrence& occurrence = occurrences[value.targetId];
        if (occurrence.count++ == 0) {
            occurrence.first = &value;
        }
    }
    PreviewResolution resolution;
    std::unordered_set<std::string_view> seen;
    for (const CandidateTargetPlan& plan : plans) {
        if (!plan.active) {
            continue;
        }
        // A record with two values for one target is as ambiguous as two plans for it.
        const auto found = occurrences.find(plan.targetId);
        // The insert fails when an earlier active plan took the same id. Recorded values without
        // an active plan are left out, not refused.
        if (found == occurrences.end() || found->second.count != 1 ||
            !seen.insert(plan.targetId).second) {
            return refused(kProvenanceAmbiguous);
        }
        const CandidateTargetValue& value = *found->second.first;
        ResolvedPreviewValue resolved{value.targetId, value.value, value.status,
                                      PreviewValueSource::candidate, true};
        // Comes before the evidence check, whose failure refuses the whole preview; an unconfirmed
        // value holds just its own target.
        if (value.status == CandidateTargetValueStatus::unconfirmed) {
            resolved.valueSource = PreviewValueSource::held;
            resolved.live = false;
        } else if (!candidateValueIsRenderConfirmedEvidence(value)) {
            return refused(kNotRenderConfirmed);
        } else if (hostResolvedTargetValuesEqual(value.value, plan.before, 0.0)) {
            // The entry stays live, so a value equal to Before is still written.
            resolved.valueSource = PreviewValueSource::equalsBefore;
        }
        resolution.values.push_back(std::move(resolved));
    }
    // Held entries count too; the list is empty only when no plan is active.
    if (resolution.values.empty()) {
        return refused(kNothingEligible);
    }
    resolution.origin = std::move(origin);
    return {std::move(resolution), {}};
}

bool promoteManualPreviewValue(PreviewResolution& resolution, const std::string& targetId,
                               const ResolvedTargetValue& value) {
    const auto found = std::find_if(
        resolution.values.begin(), resolution.values.end(),
        [&](const ResolvedPreviewValue& candidate) { return candidate.targetId == targetId; });
    // After a promotion the source is manualEdit, so a second call for that target returns false
    // and keeps the first edit.
    if (found == resolution.values.end() || found->valueSource != PreviewValueSource::held) {
        return false;
    }
    found->value = value;
    found->valueSource = PreviewValueSource::manualEdit;
    found->live = true;
    return true;
}

} // namespace tonvik
