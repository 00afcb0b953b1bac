/*
 * Counts votes into bins that stay sorted by coordinate while matches arrive one at a time. add
 * picks each participant's value per target, count filters it and raises the outcome's counter,
 * and binFor finds or inserts the bin. Bins are known by two numbers: the voting order, which
 * never changes and is what the indexes store, and the place in the sorted list, which shifts with
 * insertions; places translates the first into the second.
 */
#include "runstate/VoteHistogramTally.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

// Ascending by coordinate with the bins that have none (not a number) after all others, so the
// order is a strict one even for a damaged value.
bool coordinateBefore(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

std::optional<std::size_t> found(const std::map<double, std::size_t>& index, double key) {
    const auto at = index.find(key);
    return at == index.end() ? std::nullopt : std::optional<std::size_t>(at->second);
}

} // namespace

VoteHistogramTally::VoteHistogramTally(std::vector<std::string> targetIds)
    : targetIds_(std::move(targetIds)) {
    for (const std::string& id : targetIds_) {
        // A repeated id shares the slot of its first occurrence, so its votes are counted once and
        // both positions read the same bins.
        const auto [slot, added] = slotById_.try_emplace(id, targets_.size());
        if (added) {
            targets_.emplace_back();
        }
        slots_.push_back(slot->second);
    }
}

void VoteHistogramTally::add(const ListenMatchHistoryEntry& entry) {
    for (const ListenMatchParticipantTruth* participant :
         {&entry.participantA, &entry.participantB}) {
        // Numbers start at 1, so a target's initial lastParticipant of 0 matches no participant.
        ++participantNumber_;
        // Only a participant's first value of a target speaks for it.
        for (const CandidateTargetValue& value : participant->values) {
            const auto slot = slotById_.find(value.targetId);
            if (slot == slotById_.end()) {
                continue;
            }
            Target& target = targets_[slot->second];
            if (target.lastParticipant == participantNumber_) {
                continue;
            }
            // Marked before count checks the value, so an unconfirmed first value still keeps the
            // participant's later ones out.
            target.lastParticipant = participantNumber_;
            count(target, participant->outcome, value);
        }
    }
}

// The first bin, in voting order, that holds the value as hostResolvedTargetValuesEqual
// compares exactly: by step when both carry one, else by coordinate.
std::size_t VoteHistogramTally::binFor(Target& target, const CandidateTargetValue& value) {
    BinIndex& index = target.index[value.pillId];
    const ResolvedTargetValue& resolved = value.value;
    const double coordinate = resolved.normalizedCoordinate;
    std::optional<std::size_t> first;
    // Not a number has no order and cannot serve as a map key. Such a value can match by step
    // only; without a step it gets a new bin on each vote.
    if (!std::isnan(coordinate)) {
        // A value with a step matches by coordinate only the bins that have no step, since two
        // steps are compared with each other instead. A value without one matches any bin at its
        // coordinate.
        first = found(resolved.stepIdentity ? index.byCoordinateWithoutStep : index.byCoordinate,
                      coordinate);
    }
    if (resolved.stepIdentity) {
        const auto step = index.byStep.find(*resolved.stepIdentity);
        if (step != index.byStep.end()) {
            // Both lookups may hit different bins; the smaller voting number is the bin voted
            // first.
            first = std::min(first.value_or(std::numeric_limits<std::size_t>::max()), step->second);
        }
    }
    if (first) {
        const std::size_t place = target.places[*first];
        target.changes.push_back({place, false});
        return place;
    }
    const std::size_t added = target.places.size();
    // emplace keeps an existing entry, so each key goes on pointing to its earliest bin.
    if (resolved.stepIdentity) {
        index.byStep.emplace(*resolved.stepIdentity, added);
    }
    if (!std::isnan(coordinate)) {
        index.byCoordinate.emplace(coordinate, added);
        if (!resolved.stepIdentity) {
            index.byCoordinateWithoutStep.emplace(coordinate, added);
        }
    }
    // After the bins at the same coordinate: those were voted first.
    const auto at = std::upper_bound(target.sorted.begin(), target.sorted.end(), coordinate,
                                     [](double c, const VoteHistogramBin& bin) {
                                         return coordinateBefore(c, bin.value.normalizedCoordinate);
                                     });
    const auto place = static_cast<std::size_t>(at - target.sorted.begin());
    // Bins from the insertion point on move up by one. With places 0 and 1 and a new bin at 1,
    // they become 0 and 2, and 1 is appended for the new bin.
    for (std::size_t& later : target.places) {
        later += later >= place ? 1 : 0;
    }
    target.places.push_back(place);
    target.sorted.insert(at, {resolved, 0, 0, 0, value.pillId});
    target.changes.push_back({place, true});
    return place;
}

void VoteHistogramTally::count(Target& target, std::int32_t outcome,
                               const CandidateTargetValue& value) {
    if (!candidateValueIsRenderConfirmedEvidence(value)) {
        return;
    }
    // binFor may insert into sorted, so the reference is taken from the place it returns.
    VoteHistogramBin& bin = target.sorted[binFor(target, value)];
    switch (outcome) {
    case 1:
        ++bin.green;
        break;
    case 0:
        ++bin.amber;
        break;
    case -1:
        ++bin.red;
        break;
    default:
        break;
    }
}

// k counts the ids as given to the constructor, repeats included, and must be below their number.
const std::vector<VoteHistogramBin>& VoteHistogramTally::histogram(std::size_t k) const {
    return targets_[slots_[k]].sorted;
}

const std::vector<VoteHistogramBinChange>& VoteHistogramTally::changes(std::size_t k) const {
    return targets_[slots_[k]].changes;
}

} // namespace tonvik
