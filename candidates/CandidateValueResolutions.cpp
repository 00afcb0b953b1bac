/*
 * Keeps resolved values in one map per target, keyed by the bit pattern of the host value; a miss
 * returns null and adds no entry.
 */
#include "candidates/CandidateValueResolutions.h"

#include <bit>

namespace tonvik {

const ResolvedTargetValue* CandidateValueResolutions::find(const std::string& targetKey,
                                                           double value) const {
    const auto target = byTarget_.find(targetKey);
    if (target == byTarget_.end()) {
        return nullptr;
    }
    // By bits, 0.0 and -0.0 are separate keys and a NaN finds itself.
    const auto found = target->second.find(std::bit_cast<std::uint64_t>(value));
    return found == target->second.end() ? nullptr : &found->second;
}

void CandidateValueResolutions::keep(const std::string& targetKey, double value,
                                     const ResolvedTargetValue& resolved) {
    byTarget_[targetKey].insert_or_assign(std::bit_cast<std::uint64_t>(value), resolved);
}

} // namespace tonvik
