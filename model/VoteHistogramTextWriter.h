#pragma once

#include "model/VoteHistogramMap.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tonvik {

// Writes the stored vote histograms text, byte for byte what serializeVoteHistograms writes,
// and takes over from the text it wrote last the lines of every site that is unchanged: a
// vote of a long run moves a few sites among thousands, and each position written again to 17
// digits would cost more than the rest of the vote. Only the formatting is kept; whatever
// became of the last text (stored or refused) does not matter to the next.
class VoteHistogramTextWriter {
  public:
    const std::string& write(const VoteHistogramMap& map);

  private:
    // A target's sites as they were written, and where the lines of each begin in the text
    // (one offset more than sites: the end of the last site's lines).
    struct TargetLines {
        std::vector<TargetRowOutcomeSite> sites;
        std::vector<std::size_t> offsets;
    };

    void writeSites(const std::vector<TargetRowOutcomeSite>& sites, const TargetLines& earlier,
                    TargetLines& lines);

    std::string text_;
    std::string earlierText_;
    std::map<std::string, TargetLines> lines_; // by target id, for the text last written
    TargetLines written_;                      // the target's lines being written
};

} // namespace tonvik
