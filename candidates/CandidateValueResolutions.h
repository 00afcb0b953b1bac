#pragma once

#include "model/ResolvedTargetValue.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tonvik {

// The host's resolutions of target values within one guarded operation, by target and host
// value. While the operation holds its project and generation nothing but its own writes moves
// a target, and a write does not move how the host resolves a value, so each value of a target
// is resolved by the host once and found here afterwards. A resolution is kept only once the
// caller has seen that the operation still held after the host answered it.
class CandidateValueResolutions {
  public:
    // The kept resolution of the value (compared by its bits), or null.
    const ResolvedTargetValue* find(const std::string& targetKey, double value) const;
    void keep(const std::string& targetKey, double value, const ResolvedTargetValue& resolved);

  private:
    std::unordered_map<std::string, std::unordered_map<std::uint64_t, ResolvedTargetValue>>
        byTarget_;
};

} // namespace tonvik
