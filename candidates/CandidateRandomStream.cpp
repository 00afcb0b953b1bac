/*
 * Turns a request's seed and a target's plan into a 64-bit stream state, and a state into numbered
 * draws and uniform numbers. targetStream hashes its inputs in a fixed order, so reordering,
 * adding or widening a field changes the candidates a seed gives.
 */
#include "candidates/CandidateRandomStream.h"

#include <bit>
#include <string_view>

namespace tonvik {

namespace {

// Bytes folded in multiply-after-xor style, numbers least significant byte first.
class StreamHash {
  public:
    void byte(std::uint8_t value) { h_ = (h_ ^ value) * 0x100000001b3ULL; }
    // Shifting makes the result independent of the machine's byte order: 0x0102 in two bytes feeds
    // 0x02, then 0x01.
    void number(std::uint64_t value, int byteCount) {
        for (int i = 0; i < byteCount; ++i) {
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    // Hashes the bit pattern, so 0.0 and -0.0 count as different inputs.
    void real(double value) { number(std::bit_cast<std::uint64_t>(value), 8); }
    void text(std::string_view value) {
        for (const char c : value) {
            byte(static_cast<std::uint8_t>(c));
        }
    }
    std::uint64_t value() const { return h_; }

  private:
    // Not the usual FNV-1a offset basis: this start is part of what a seed reproduces.
    std::uint64_t h_ = 0x14650fb0739d0383ULL;
};

} // namespace

std::uint64_t splitMix64Finalizer(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Draw k depends on state and k alone, so draws can be taken in any order.
std::uint64_t randomStreamDraw(std::uint64_t state, std::uint64_t k) {
    return splitMix64Finalizer(state + 0x9e3779b97f4a7c15ULL + k);
}

// Keeps the top 53 bits, as many as a double's significand holds. The half step lifts a zero draw
// off 0, to 2^-54.
double randomStreamUniform(std::uint64_t draw) {
    return (static_cast<double>(draw >> 11) + 0.5) * 0x1p-53;
}

std::uint64_t targetStream(const CandidatePreparationRequest& request,
                           const CandidateTargetPlan& plan, std::uint64_t tag) {
    StreamHash hash;
    hash.number(request.seed, 8);
    hash.number(static_cast<std::uint32_t>(request.preparationIndex), 4);
    hash.text(plan.targetId);
    const TargetSearchSetup& setup = plan.searchSetup;
    hash.number(static_cast<std::uint32_t>(setup.activeMode), 4);
    // A plan without a continuous range falls to the pills too. They are hashed in list order, so
    // reordering them changes the stream.
    if (candidatePlanIsDiscrete(plan) || !setup.continuous) {
        if (const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(setup)) {
            for (const DiscreteValuePill& pill : discrete->pills) {
                hash.text(pill.id);
                hash.real(pill.value.value);
                hash.real(pill.weight);
            }
        }
    } else {
        hash.real(setup.continuous->minimum.value);
        hash.real(setup.continuous->maximum.value);
    }
    return splitMix64Finalizer((tag ^ hash.value()) + 0x9e3779b97f4a7c15ULL);
}

} // namespace tonvik
