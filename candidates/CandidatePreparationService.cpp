/*
 * Turns a preparation request into new records whose coverage signatures are neither taken nor
 * repeated. It checks the plans, caps the count by what is left of the search space, draws the
 * marginal plan, has it assembled into a batch and then filters that batch. The taken signatures
 * are gathered once from the existing records and serve the cap, the assembly and the filter
 * alike. The cap has to come before the draw, because pills are apportioned for exactly the number
 * of values asked for. Every outcome, failures included, leaves through finish with a status and a
 * message.
 */
#include "candidates/CandidatePreparationService.h"

#include "candidates/CandidateBatchAssembly.h"
#include "candidates/CandidateDistance.h"
#include "candidates/CandidateValueSets.h"
#include "candidates/TakenCoverageSignatures.h"

#include <algorithm>
#include <limits>
#include <set>

namespace tonvik {

namespace {

// Doubles as the mark for a space without a limit and as the ceiling at which the product below
// saturates.
constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

// The number of signatures the plans can make, saturating; a real range is unbounded.
std::uint64_t searchSpaceSize(const std::vector<CandidateTargetPlan>& plans) {
    // Active discrete plans with 3, 1 and 4 positive pills give 12. An inactive plan adds no
    // choice and is passed over.
    std::uint64_t size = 1;
    for (const CandidateTargetPlan& plan : plans) {
        if (!plan.active) {
            continue;
        }
        std::uint64_t factor = 1;
        if (candidatePlanIsDiscrete(plan)) {
            if (const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plan.searchSetup)) {
                const std::size_t pills = positivePillCount(*discrete);
                // A plan with no positive pill still counts as one choice. The factor must never
                // be 0, as it is the divisor in the overflow test below.
                factor = pills < 2 ? 1 : pills;
            }
        } else if (candidatePlanCanVary(plan)) {
            // Later plans need no look: their factors are at least 1 and cannot make the space
            // smaller.
            return kUnbounded;
        }
        // Dividing the ceiling first finds an overflow before the product could wrap round to a
        // small number.
        if (size > kUnbounded / factor) {
            return kUnbounded;
        }
        size *= factor;
    }
    return size;
}

// One discrete target with two positive pills, one of them Before, and nothing prepared yet:
// the candidate at Before is not worth a match.
bool twoPillBeforeCase(const std::vector<CandidateTargetPlan>& plans,
                       const TakenCoverageSignatures& taken) {
    if (plans.size() != 1 || !taken.empty() || !candidatePlanIsDiscrete(plans[0])) {
        return false;
    }
    const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plans[0].searchSetup);
    if (!discrete || positivePillCount(*discrete) != 2) {
        return false;
    }
    // Exactly one must match: if both pills equal Before, or neither does, there is no single
    // candidate to leave out.
    return std::count_if(discrete->pills.begin(), discrete->pills.end(),
                         [&](const DiscreteValuePill& pill) {
                             return pill.weight > 0.0 &&
                                    hostResolvedTargetValuesEqual(pill.value, plans[0].before, 0.0);
                         }) == 1;
}

// Takes the result by value and hands it on, so that whatever was filled in so far is returned
// along with the status.
CandidatePreparationResult finish(CandidatePreparationResult result,
                                  CandidatePreparationStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    return result;
}

} // namespace

CandidatePreparationResult
CandidatePreparationService::prepare(const CandidatePreparationRequest& request) const {
    CandidatePreparationResult result;
    result.requestedCount = request.requestedCount;
    const std::vector<CandidateTargetPlan>& plans = request.plans;
    if (request.requestedCount < 1 || plans.empty()) {
        return finish(std::move(result), CandidatePreparationStatus::invalidInput,
                      "Candidate preparation requires targets and a positive count");
    }
    for (const CandidateTargetPlan& plan : plans) {
        // Inactive plans are checked as well. An empty answer from the validation means that the
        // setup is accepted.
        if (!plan.before.distanceCoordinate ||
            !validateTargetSearchSetup(plan.searchSetup, plan.capabilities).empty()) {
            return finish(std::move(result), CandidatePreparationStatus::invalidInput,
                          "Candidate distance or search mapping is unavailable for " +
                              plan.targetId);
        }
    }

    const TakenCoverageSignatures taken(request.existingRecords);
    const std::uint64_t size = searchSpaceSize(plans);
    // The test keeps the unsigned subtraction from wrapping when more signatures are taken than
    // the plans can now make. With a space of 6, 4 taken and 8 requested, 2 remain, so n is 2 and
    // the space counts as exhausted.
    const std::uint64_t remaining = taken.size() > size ? 0 : size - taken.size();
    const auto requested = static_cast<std::uint64_t>(request.requestedCount);
    const auto n = static_cast<std::size_t>(std::min(remaining, requested));
    result.searchSpaceExhausted = remaining < requested;
    result.preparedCount = static_cast<std::int32_t>(n);
    if (n == 0) {
        return finish(std::move(result), CandidatePreparationStatus::exhausted,
                      "No novel candidate coverage signatures remain");
    }

    const CandidateExistingValues existing(plans, request.existingRecords);
    // Draws n values for each plan, not the requested number, so that shares and strata fit the
    // batch that can really be made.
    std::optional<CandidateMarginalPlan> marginal = drawCandidateMarginalPlan(request, existing, n);
    if (!marginal) {
        return finish(std::move(result), CandidatePreparationStatus::invalidInput,
                      "Host mapping could not produce the frozen Candidate Marginal Plan");
    }
    result.marginalPlan = std::move(*marginal);

    CandidateBatchAssembly assembly = assembleBatch(request, result.marginalPlan, existing, taken);
    result.collisionCount = assembly.collisions;
    // Colliding candidates go; of two equal ones the first stays. The batch's own signatures are
    // kept apart from the taken ones, which are many late in a run, and compared where they lie.
    const auto signatureLess = [](const CandidateCoverageSignature* a,
                                  const CandidateCoverageSignature* b) { return *a < *b; };
    // The set holds pointers into assembly.signatures and compares what they point to. Those
    // signatures must stay in place and unchanged while the set is in use, which is why this loop
    // only notes positions.
    std::set<const CandidateCoverageSignature*, decltype(signatureLess)> kept(signatureLess);
    std::vector<std::size_t> novel;
    for (std::size_t j = 0; j < assembly.records.size(); ++j) {
        const std::optional<CandidateCoverageSignature>& signature = assembly.signatures[j];
        if (signature && !taken.contains(*signature) && kept.insert(&*signature).second) {
            novel.push_back(j);
        }
    }
    // Signatures are moved out only now that no more lookups follow; moving them in the loop above
    // would change keys the set still compares. Batch order is kept.
    for (const std::size_t j : novel) {
        CandidateRecord& record = assembly.records[j];
        record.coverageSignature = std::move(*assembly.signatures[j]);
        result.records.push_back(std::move(record));
    }
    if (result.records.empty()) {
        // The flag is read before result is moved into either call, as the condition of a
        // conditional expression is evaluated first.
        return result.searchSpaceExhausted
                   ? finish(std::move(result), CandidatePreparationStatus::exhausted,
                            "Candidate search space is exhausted")
                   : finish(std::move(result), CandidatePreparationStatus::boundedShortfall,
                            "Bounded candidate selection found no complete novel batch");
    }

    // With 5 requested and nothing taken, n is 2. Once the record at Before is dropped one is
    // left, and the count is corrected to 1. The space is marked exhausted because the only
    // signature still unused is the one just turned away.
    if (twoPillBeforeCase(plans, taken)) {
        const CandidateTargetPlan& plan = plans[0];
        std::erase_if(result.records, [&](const CandidateRecord& record) {
            const CandidateTargetValue* value =
                findCandidateTargetValue(record.values, plan.targetId, 0);
            return value && hostResolvedTargetValuesEqual(value->value, plan.before, 0.0);
        });
        result.preparedCount = static_cast<std::int32_t>(result.records.size());
        result.searchSpaceExhausted = true;
        if (result.records.empty()) {
            // Nothing is left to prepare: say so rather than report a prepared remainder.
            return finish(std::move(result), CandidatePreparationStatus::exhausted,
                          "Candidate search space is exhausted");
        }
    }

    // A space of one signature means that no plan offers a choice. If that one candidate equals
    // the baseline there is nothing to compare it with, so no record is returned.
    if (result.records.size() == 1 && size == 1 &&
        candidateValueSetEqualsBaseline(result.records[0], plans)) {
        result.records.clear();
        return finish(std::move(result), CandidatePreparationStatus::onlyBefore,
                      "The only realizable candidate equals Before");
    }

    // Compared with the requested number rather than n: when 8 are requested and only 2 remain,
    // two good records still end as exhausted. That status can therefore come with records or
    // without, and callers have to look at the list itself.
    if (result.records.size() < requested) {
        return result.searchSpaceExhausted
                   ? finish(std::move(result), CandidatePreparationStatus::exhausted,
                            "Prepared the remaining novel candidate space")
                   : finish(std::move(result), CandidatePreparationStatus::boundedShortfall,
                            "Prepared a bounded reduced candidate set");
    }
    return finish(std::move(result), CandidatePreparationStatus::prepared, {});
}

} // namespace tonvik
