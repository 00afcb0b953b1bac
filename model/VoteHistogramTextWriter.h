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
    // A site's "bin" line and, with a winner, its "winner" line, as they lie in the text.
    struct SiteLines {
        TargetRowOutcomeSite site;
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    using TargetLines = std::map<std::string, std::vector<SiteLines>, std::less<>>;

    void writeSites(const std::vector<TargetRowOutcomeSite>& sites,
                    const std::vector<SiteLines>* earlier, std::vector<SiteLines>& lines);

    std::string text_;
    std::string earlierText_;
    TargetLines lines_;
};

} // namespace tonvik
