#pragma once

#include "model/VoteHistogramMap.h"

#include <string>
#include <string_view>

namespace tonvik {

// The project's stored vote histograms, one line per target, bin and winner, closed by "end":
//
//     target "<id with \" and \\ escaped>"
//     bin <position> <green> <amber> <red>
//     winner <value>
//     end
//
// The empty map is the empty text.
std::string serializeVoteHistograms(const VoteHistogramMap& map);

// Whether the reader takes back what the writer makes of the map: no empty target id, and
// per target sites at finite positions within 0..1 in strictly increasing order, with counts
// that are not negative and not all 0, and finite winners. A save checks this first.
bool voteHistogramsStorable(const VoteHistogramMap& map);

// Reads the text strictly: any fault gives the empty map, never a part of the text, so a
// damaged project reads as one without stored histograms.
VoteHistogramMap deserializeVoteHistograms(std::string_view text);

// Whether the reader takes the text whole; the empty text is the empty map.
bool voteHistogramsTextReadable(std::string_view text);

} // namespace tonvik
