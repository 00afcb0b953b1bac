#include "model/VoteHistogramTextWriter.h"

#include "model/NumberText.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace tonvik {

namespace {

void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

void appendSite(std::string& out, const TargetRowOutcomeSite& site) {
    out += "bin ";
    appendDouble(out, site.position);
    for (const std::int32_t count : {site.green, site.amber, site.red}) {
        out += ' ';
        appendInteger(out, count);
    }
    out += '\n';
    if (site.winner) {
        out += "winner ";
        appendDouble(out, *site.winner);
        out += '\n';
    }
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether the site's lines read as the other's: the numbers compared by their bits, since
// 0 and -0 are equal but written apart.
bool writtenAlike(const TargetRowOutcomeSite& a, const TargetRowOutcomeSite& b) {
    return sameBits(a.position, b.position) && a.green == b.green && a.amber == b.amber &&
           a.red == b.red && a.winner.has_value() == b.winner.has_value() &&
           (!a.winner || sameBits(*a.winner, *b.winner));
}

} // namespace

const std::string& VoteHistogramTextWriter::write(const VoteHistogramMap& map) {
    std::swap(text_, earlierText_);
    text_.clear();
    if (map.empty()) {
        lines_.clear();
        return text_;
    }
    text_.reserve(earlierText_.size());
    // Both maps ascend by id: one walk pairs each target with its earlier lines.
    auto kept = lines_.begin();
    for (const auto& [id, sites] : map) {
        while (kept != lines_.end() && kept->first < id) {
            kept = lines_.erase(kept);
        }
        if (kept == lines_.end() || kept->first != id) {
            kept = lines_.emplace_hint(kept, id, TargetLines{});
        }
        text_ += "target ";
        appendQuoted(text_, id);
        text_ += '\n';
        writeSites(sites, kept->second, written_);
        std::swap(kept->second, written_);
        ++kept;
    }
    lines_.erase(kept, lines_.end());
    text_ += "end";
    return text_;
}

// The earlier sites ascend by position as the new ones do, so one walk finds each match; the
// lines taken over one after another lie one after another in the earlier text too, and are
// copied in one piece.
void VoteHistogramTextWriter::writeSites(const std::vector<TargetRowOutcomeSite>& sites,
                                         const TargetLines& earlier, TargetLines& lines) {
    lines.sites.assign(sites.begin(), sites.end());
    lines.offsets.resize(sites.size() + 1);
    const TargetRowOutcomeSite* const earlierSites = earlier.sites.data();
    const std::size_t* const earlierOffsets = earlier.offsets.data();
    const std::size_t earlierCount = earlier.sites.size();
    std::size_t e = 0;
    // The earlier text's bytes taken over and not yet copied: [takenFrom, takenTo).
    std::size_t takenFrom = 0;
    std::size_t takenTo = 0;
    const auto copyTaken = [&] {
        text_.append(earlierText_, takenFrom, takenTo - takenFrom);
        takenFrom = takenTo;
    };
    for (std::size_t k = 0; k < sites.size(); ++k) {
        const TargetRowOutcomeSite& site = sites[k];
        while (e < earlierCount && earlierSites[e].position < site.position) {
            ++e;
        }
        lines.offsets[k] = text_.size() + (takenTo - takenFrom);
        if (e < earlierCount && writtenAlike(earlierSites[e], site)) {
            // Lines that do not follow those taken before start a piece of their own.
            if (earlierOffsets[e] != takenTo) {
                copyTaken();
                takenFrom = earlierOffsets[e];
            }
            takenTo = earlierOffsets[e + 1];
            continue;
        }
        copyTaken();
        appendSite(text_, site);
    }
    copyTaken();
    lines.offsets[sites.size()] = text_.size();
}

} // namespace tonvik
