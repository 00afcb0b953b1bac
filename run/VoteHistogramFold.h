#pragma once

#include "model/VoteHistogramMap.h"

namespace tonvik {

// The stored histograms with a run's votes added. Sites at the same position add their counts,
// stopping at the largest 32-bit count (stored counts come from a project file); other sites
// keep position order. A run site without votes is left out, as the stored text cannot hold
// one. A run's winner marker replaces a stored one at its site; other stored markers stay.
VoteHistogramMap foldVoteHistograms(const VoteHistogramMap& stored, const VoteHistogramMap& run);

} // namespace tonvik
