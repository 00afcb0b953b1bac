#pragma once

#include "candidates/CandidatePreparationRequest.h"

#include <cstdint>

namespace tonvik {

// Every random choice of a run comes from its seed through hashed streams finished with the
// SplitMix64 finaliser, so the same seed and inputs give the same candidates, pairs and sides.

std::uint64_t splitMix64Finalizer(std::uint64_t z);

// Draw k (counted from 1) of the stream whose state is state.
std::uint64_t randomStreamDraw(std::uint64_t state, std::uint64_t k);

// A uniform number in (0, 1) from a draw.
double randomStreamUniform(std::uint64_t draw);

// Stream tag of continuous sampling: "CONTINUO" in ASCII, most significant byte first. The
// shuffle of restart attempt a uses a + 1.
inline constexpr std::uint64_t kContinuousSamplingStreamTag = 0x434f4e54494e554fULL;

// The state of one plan's stream: the request's seed and preparation index and the plan's
// target and setup, hashed, then mixed with the tag.
std::uint64_t targetStream(const CandidatePreparationRequest& request,
                           const CandidateTargetPlan& plan, std::uint64_t tag);

} // namespace tonvik
