/*
 * Tries a candidate on the host to learn the values it really holds, then decides whether the
 * result can stand. safelyRealizeCandidate reads the prior values, records rollbacks, writes,
 * reads back and restores, in that order; a RealizationContext checked along the way turns a
 * change of project or generation into an unsafe result. RealizationValidator puts the read-back
 * values into a copy of the record and tests them against the plans and earlier records.
 * repairCandidateRealizations runs a caller-supplied realizer over a list of candidates and
 * validates what it returns with one shared validator.
 */
#include "candidates/CandidateRealization.h"

#include "candidates/CandidateCoverageSignature.h"
#include "candidates/CandidateValueSets.h"
#include "model/HostAdapter.h"
#include "model/TargetIdentity.h"
#include "model/TargetSearchSetup.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tonvik {

namespace {

// The project and generation the realisation began in.
class RealizationContext {
  public:
    // Members are initialised in declaration order, so the depth scope is entered before project
    // and generation are noted, and it lasts as long as this object.
    explicit RealizationContext(HostAdapter& adapter)
        : adapter_(adapter), depth_(adapter), project_(adapter.currentProjectIdentity()),
          generation_(adapter.generation) {}

    bool holds() const {
        return adapter_.currentProjectIdentity() == project_ && adapter_.generation == generation_;
    }

  private:
    HostAdapter& adapter_;
    HostAdapter::OperationDepthScope depth_;
    std::uint64_t project_;
    std::uint64_t generation_;
};

// A target that can be put back: its prior value was read and is finite. The id is computed once,
// as it keys the resolutions and names the target in the result.
struct WorkItem {
    LiveCandidateValue live;
    double prior = 0.0;
    std::string targetId; // stableTargetId of the target
};

// The host's resolution of a target's value, asked of the host only the first time within the
// guarded operation; none when the host has none, or when the context changed (held false).
std::optional<ResolvedTargetValue> resolveOnce(HostAdapter& adapter,
                                               const RealizationContext& context,
                                               CandidateValueResolutions& resolutions,
                                               const WorkItem& item, double value, bool& held) {
    // A kept value leaves held as it was, so callers start it at true.
    if (const ResolvedTargetValue* kept = resolutions.find(item.targetId, value)) {
        return *kept;
    }
    std::optional<ResolvedTargetValue> resolved =
        adapter.resolveTargetSearchValue(item.live.target, value);
    // An answer that came with a context change must not be kept, or later candidates sharing the
    // resolutions would reuse it.
    held = context.holds();
    if (held && resolved) {
        resolutions.keep(item.targetId, value, *resolved);
    }
    return resolved;
}

// Carries over the skipped ids but no values, so nothing read in an unsafe run can be taken for a
// realisation.
CandidateHostRealization unsafeRealization(std::vector<std::string> skipped) {
    CandidateHostRealization result;
    result.status = CandidateHostRealizationStatus::unsafe;
    result.skippedTargetIds = std::move(skipped);
    return result;
}

CandidateRealizationValidation refusal(CandidateRealizationValidationStatus status) {
    return {status, {}};
}

// Checks the realised value against the plan's search setup; empty when it fits.
std::optional<CandidateRealizationValidationStatus>
checkAgainstPlan(const CandidateTargetPlan& plan, CandidateTargetValue& value) {
    const TargetSearchSetup& setup = plan.searchSetup;
    // A discrete value has to equal a pill of positive weight, with zero tolerance. If the value
    // names a pill, that one must match; if not, the first match in list order gives its id. With
    // p at weight 0 and q at weight 1 holding the same value, an unnamed value gets q, and a value
    // naming p is refused as noEnabledPill.
    if (setup.activeMode != TargetSearchMode::continuous) {
        const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(setup);
        if (!discrete) {
            return CandidateRealizationValidationStatus::invalidRealization;
        }
        const auto pill = std::find_if(
            discrete->pills.begin(), discrete->pills.end(), [&](const DiscreteValuePill& p) {
                return p.weight > 0.0 && (!value.pillId || p.id == *value.pillId) &&
                       hostResolvedTargetValuesEqual(p.value, value.value, 0.0);
            });
        if (pill == discrete->pills.end()) {
            return CandidateRealizationValidationStatus::noEnabledPill;
        }
        value.pillId = pill->id;
        return std::nullopt;
    }
    if (!setup.continuous) {
        return CandidateRealizationValidationStatus::outsideRange;
    }
    // The range is tested in the normalised coordinate and widened by kRoundingTolerance at both
    // ends, so a bound that the host hands back slightly rounded still passes.
    const double c = value.value.normalizedCoordinate;
    if (c < setup.continuous->minimum.normalizedCoordinate - kRoundingTolerance ||
        c > setup.continuous->maximum.normalizedCoordinate + kRoundingTolerance) {
        return CandidateRealizationValidationStatus::outsideRange;
    }
    return std::nullopt;
}

// Puts every target back, also after one whose restoration could not be verified, and
// appends those verified to back. False when one was not verified or the context changed; a
// changed context ends it at once.
bool restoreEveryTarget(HostAdapter& adapter, const RealizationContext& context,
                        CandidateValueResolutions& resolutions, const std::vector<WorkItem>& items,
                        const ResolvedListenWindow& window, std::vector<TargetIdentity>& back) {
    // Turns false at the first failure, yet the loop goes on, since the remaining targets may
    // still hold candidate values.
    bool everyRestoreVerified = true;
    for (const WorkItem& item : items) {
        const TargetIdentity& target = item.live.target;
        const bool restored = adapter.restoreCandidateTargetValue(
            target, item.prior, item.live.automationPolicy, window);
        if (!context.holds()) {
            return false;
        }
        // The adapter's own report of success is not enough: the target is read again, and the
        // value found and the prior one are compared as the host resolves them. A target that
        // cannot be read counts as unverified.
        const std::optional<double> now = adapter.getTargetValue(target);
        if (!context.holds()) {
            return false;
        }
        bool held = true;
        const std::optional<ResolvedTargetValue> expected =
            resolveOnce(adapter, context, resolutions, item, item.prior, held);
        if (!held) {
            return false;
        }
        std::optional<ResolvedTargetValue> actual;
        if (now) {
            actual = resolveOnce(adapter, context, resolutions, item, *now, held);
            if (!held) {
                return false;
            }
        }
        if (restored && expected && actual &&
            hostResolvedTargetValuesEqual(*expected, *actual, kRoundingTolerance)) {
            back.push_back(target);
        } else {
            everyRestoreVerified = false;
        }
    }
    return everyRestoreVerified;
}

bool repeatsValuesOf(const std::vector<CandidateTargetValue>& values,
                     const std::vector<CandidateRecord>& records) {
    return std::any_of(records.begin(), records.end(), [&](const CandidateRecord& r) {
        return candidateValueSetsEqual(values, r.values);
    });
}

// Validates realisations of one preparation against the same plans and earlier records: the
// plans are found by target through one map, and each earlier record's coverage tokens are
// found once for every candidate validated.
class RealizationValidator {
  public:
    // Keeps references to all three vectors, so they must outlive the validator. The map's keys
    // view the plans' own id strings, so the plans must not change meanwhile. Of two plans for one
    // target the first is used.
    RealizationValidator(const std::vector<CandidateTargetPlan>& plans,
                         const std::vector<CandidateRecord>& existing,
                         const std::vector<CandidateRecord>& accepted)
        : plans_(plans), existing_(existing), accepted_(accepted),
          existingCoverage_(plans, existing), acceptedCoverage_(plans, accepted) {
        for (std::size_t p = 0; p < plans.size(); ++p) {
            planOfTarget_.try_emplace(plans[p].targetId, p);
        }
    }

    CandidateRealizationValidation validate(const CandidateRecord& record,
                                            const CandidateHostRealization& realization);

  private:
    const CandidateTargetPlan* findPlan(const std::string& id) const {
        const auto found = planOfTarget_.find(id);
        return found == planOfTarget_.end() ? nullptr : &plans_[found->second];
    }

    const std::vector<CandidateTargetPlan>& plans_;
    const std::vector<CandidateRecord>& existing_;
    const std::vector<CandidateRecord>& accepted_;
    CandidateCoverageTokenCache existingCoverage_;
    CandidateCoverageTokenCache acceptedCoverage_;
    std::unordered_map<std::string_view, std::size_t> planOfTarget_;
};

// The first value of each target, by target.
std::unordered_map<std::string_view, CandidateTargetValue*>
firstValues(std::vector<CandidateTargetValue>& values) {
    // Pointers and keys refer into values, so it must not gain or lose elements while the map is
    // in use.
    std::unordered_map<std::string_view, CandidateTargetValue*> first;
    for (CandidateTargetValue& value : values) {
        first.try_emplace(value.targetId, &value);
    }
    return first;
}

CandidateRealizationValidation
RealizationValidator::validate(const CandidateRecord& record,
                               const CandidateHostRealization& realization) {
    using Status = CandidateRealizationValidationStatus;
    const std::vector<std::string>& ids = realization.targetIds;
    const std::vector<ResolvedTargetValue>& values = realization.values;
    // Without ids the values are matched to the record by position, so a record of three values
    // needs three. With ids there must be one per value, and there may be fewer than the record
    // holds, as skipped targets are absent.
    if (values.empty() ||
        (ids.empty() ? values.size() != record.values.size() : ids.size() != values.size())) {
        return refusal(Status::invalidRealization);
    }
    // Works on a copy that starts as refused; the caller's record stays unchanged, and the status
    // becomes accepted after the last test.
    CandidateRealizationValidation result{Status::invalidRealization, record};
    CandidateRecord& realized = result.record;
    std::unordered_map<std::string_view, std::int32_t> timesRealised;
    for (const std::string& id : ids) {
        ++timesRealised[id];
    }

    // A skipped target moves from the values to the omitted ids. It must be in the record and must
    // not have been read back as well, or the realisation contradicts itself.
    for (const std::string& skipped : realization.skippedTargetIds) {
        const auto value =
            std::find_if(realized.values.begin(), realized.values.end(),
                         [&](const CandidateTargetValue& v) { return v.targetId == skipped; });
        if (timesRealised.count(skipped) != 0 || value == realized.values.end()) {
            return refusal(Status::invalidRealization);
        }
        realized.values.erase(value);
        realized.omittedTargetIds.push_back(skipped);
    }

    // Built after the erasures above, which would have invalidated its pointers.
    const std::unordered_map<std::string_view, CandidateTargetValue*> first =
        firstValues(realized.values);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The position refers to the caller's record, as realized may have lost values by now.
        const std::string& id = ids.empty() ? record.values[i].targetId : ids[i];
        const auto found = first.find(id);
        CandidateTargetValue* value = found == first.end() ? nullptr : found->second;
        const CandidateTargetPlan* plan = findPlan(id);
        if (!value || !plan || !values[i].distanceCoordinate) {
            return refusal(Status::invalidRealization);
        }
        // The host's value goes in before the plan check, so what is tested is what the host held
        // and not what was sampled.
        value->value = values[i];
        // Sampled values alone are promoted; a fixed or before value keeps its status, which tells
        // where it came from.
        if (value->status == CandidateTargetValueStatus::sampled) {
            value->status = CandidateTargetValueStatus::realised;
        }
        if (plan->active) {
            if (const std::optional<Status> refused = checkAgainstPlan(*plan, *value)) {
                return refusal(*refused);
            }
        }
    }

    // Each remaining value of an active plan must have been read back exactly once, unless it is
    // unconfirmed. Take a record of A and B with ids A, A and two values: the sizes agree, but A
    // comes twice and B not at all, so the candidate is refused.
    if (!ids.empty()) {
        for (const CandidateTargetValue& value : realized.values) {
            const CandidateTargetPlan* plan = findPlan(value.targetId);
            const auto times = timesRealised.find(value.targetId);
            if (plan && plan->active && value.status != CandidateTargetValueStatus::unconfirmed &&
                (times == timesRealised.end() || times->second != 1)) {
                return refusal(Status::invalidRealization);
            }
        }
    }

    // Candidates sampled apart can come back from the host as the same values, so the comparison
    // uses the realised ones. It runs before the coverage test, so a candidate failing both is
    // reported as duplicateValues.
    if (repeatsValuesOf(realized.values, existing_) ||
        repeatsValuesOf(realized.values, accepted_)) {
        return refusal(Status::duplicateValues);
    }
    // Computed from the realised values and the omitted targets, since host rounding or a skipped
    // target may move a candidate onto coverage already taken.
    const std::optional<CandidateCoverageSignature> signature =
        candidateCoverageSignature(plans_, realized.values, realized.omittedTargetIds);
    if (!signature) {
        return refusal(Status::invalidRealization);
    }
    if (existingCoverage_.anyHasSignature(*signature, realized.omittedTargetIds) ||
        acceptedCoverage_.anyHasSignature(*signature, realized.omittedTargetIds)) {
        return refusal(Status::repeatedCoverage);
    }
    realized.coverageSignature = *signature;
    result.status = Status::accepted;
    return result;
}

} // namespace

CandidateHostRealization safelyRealizeCandidate(HostAdapter& adapter,
                                                const std::vector<LiveCandidateValue>& values,
                                                const ResolvedListenWindow& window,
                                                CandidateValueResolutions& resolutions) {
    const RealizationContext context(adapter);
    CandidateHostRealization result;

    std::vector<WorkItem> items;
    for (const LiveCandidateValue& live : values) {
        const std::optional<double> prior = adapter.getTargetValue(live.target);
        if (!context.holds()) {
            return unsafeRealization(std::move(result.skippedTargetIds));
        }
        // Without a finite prior value the target could not be put back, so it is never written.
        if (!prior || !std::isfinite(*prior)) {
            result.skippedTargetIds.push_back(stableTargetId(live.target));
            continue;
        }
        items.push_back({live, *prior, stableTargetId(live.target)});
    }
    // No write has been made, so there is nothing to restore; the status stays at its default,
    // notRealized.
    if (items.empty()) {
        return result;
    }

    // Every prior value is recorded, together, before the first write.
    std::vector<CandidateValueRollback> rollbacks;
    for (const WorkItem& item : items) {
        rollbacks.push_back({item.live.target, item.prior, item.live.automationPolicy});
    }
    // Nothing is written unless the adapter took the rollbacks.
    const bool captured = adapter.captureCandidateValueRollbacks(rollbacks, window);
    if (!context.holds() || !captured) {
        // Rollbacks already recorded stay with the adapter's pending-edit restoration.
        return unsafeRealization(std::move(result.skippedTargetIds));
    }
    // A refused write does not end the loop; the flag remembers it, and the restore below covers
    // written and refused targets alike.
    bool everyWriteTaken = true;
    for (const WorkItem& item : items) {
        const bool written = adapter.setCandidateTargetValue(item.live.target, item.live.value,
                                                             item.live.automationPolicy, window);
        // After a context change no restore is tried here, as the targets and prior values belong
        // to the earlier context. The rollbacks captured above are not discarded on this path.
        if (!context.holds()) {
            return unsafeRealization(std::move(result.skippedTargetIds));
        }
        everyWriteTaken = everyWriteTaken && written;
    }

    // After a refused write the candidate is incomplete and its values are of no use, so control
    // goes straight to the restore.
    if (everyWriteTaken) {
        for (const WorkItem& item : items) {
            const std::optional<double> readBack = adapter.getCandidateTargetValue(
                item.live.target, item.live.automationPolicy, window);
            if (!context.holds()) {
                return unsafeRealization(std::move(result.skippedTargetIds));
            }
            std::optional<ResolvedTargetValue> resolved;
            if (readBack) {
                bool held = true;
                resolved = resolveOnce(adapter, context, resolutions, item, *readBack, held);
                if (!held) {
                    return unsafeRealization(std::move(result.skippedTargetIds));
                }
            }
            // One missing value makes the rest useless, so reading ends, but by break and not by
            // return, because the targets still have to be put back.
            if (!resolved) {
                result.values.clear();
                result.status = CandidateHostRealizationStatus::readBackUnresolved;
                break;
            }
            // Value and id are appended together, so the same position in both lists means the
            // same target; validate relies on this pairing.
            result.values.push_back(std::move(*resolved));
            result.targetIds.push_back(item.targetId);
        }
    }

    // The targets verified back are forgotten together, also when the context changed on the
    // way, so that the adapter's record is rewritten once.
    std::vector<TargetIdentity> back;
    const bool everyRestoreVerified =
        restoreEveryTarget(adapter, context, resolutions, items, window, back);
    // Comes before the unsafe return below, so targets verified back lose their rollbacks even if
    // others failed, and those others keep theirs.
    if (!back.empty()) {
        adapter.discardCandidateValueRollbacks(back);
    }
    // The context is asked once more, since the discard is itself a call to the adapter.
    if (!everyRestoreVerified || !context.holds()) {
        return unsafeRealization(std::move(result.skippedTargetIds));
    }
    // Reached once the restore is verified. With three targets, one refused write gives
    // notRealized and empty lists, and three values read back give realized; a failed read-back
    // keeps readBackUnresolved.
    if (!everyWriteTaken) {
        result.status = CandidateHostRealizationStatus::notRealized;
        result.targetIds.clear();
        result.values.clear();
    } else if (result.status != CandidateHostRealizationStatus::readBackUnresolved &&
               result.values.size() == items.size()) {
        result.status = CandidateHostRealizationStatus::realized;
    }
    return result;
}

CandidateRealizationValidation validateCandidateRealization(
    const std::vector<CandidateTargetPlan>& plans, const CandidateRecord& record,
    const CandidateHostRealization& realization, const std::vector<CandidateRecord>& existing,
    const std::vector<CandidateRecord>& accepted) {
    // Builds the plan map and coverage caches for this one call; repairCandidateRealizations
    // shares them across a run of candidates.
    return RealizationValidator(plans, existing, accepted).validate(record, realization);
}

CandidateRealizationRepairResult
repairCandidateRealizations(const std::vector<CandidateTargetPlan>& plans,
                            std::span<const CandidateRecord> candidates,
                            const std::vector<CandidateRecord>& existing, std::int32_t maxAccepted,
                            std::int32_t maxAttempts, const CandidateRealizer& realize) {
    CandidateRealizationRepairResult result;
    // With no room for a result or no realizer to call, the answer is empty with zero attempts.
    if (maxAttempts <= 0 || maxAccepted <= 0 || !realize) {
        return result;
    }
    // The validator refers to result.accepted itself, so a record accepted below is compared with
    // the candidates after it.
    RealizationValidator validator(plans, existing, result.accepted);
    // With maxAccepted 2 and maxAttempts 5, let the first candidate be accepted, the second
    // refused as a duplicate and the third accepted: attempts ends at 3, as the next pass finds
    // two accepted and stops.
    for (const CandidateRecord& candidate : candidates) {
        if (static_cast<std::int32_t>(result.accepted.size()) >= maxAccepted ||
            result.attempts >= maxAttempts) {
            break;
        }
        // Counted before the call, so unsafe, unrealised and refused candidates use up attempts
        // too.
        ++result.attempts;
        const CandidateHostRealization realization = realize(candidate);
        // After an unsafe run the host may no longer hold its prior values, so no further
        // candidate is written and earlier acceptances are dropped.
        if (realization.status == CandidateHostRealizationStatus::unsafe) {
            result.unsafeRestoration = true;
            result.accepted.clear();
            break;
        }
        // The other failures report the targets as verified back, so the next candidate may be
        // tried.
        if (realization.status != CandidateHostRealizationStatus::realized) {
            continue;
        }
        CandidateRealizationValidation validation = validator.validate(candidate, realization);
        if (validation.status == CandidateRealizationValidationStatus::accepted) {
            result.accepted.push_back(std::move(validation.record));
        }
    }
    return result;
}

} // namespace tonvik
