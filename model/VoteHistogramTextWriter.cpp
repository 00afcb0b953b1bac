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
    TargetLines lines;
    if (map.empty()) {
        lines_.clear();
        return text_;
    }
    text_.reserve(earlierText_.size());
    for (const auto& [id, sites] : map) {
        text_ += "target ";
        appendQuoted(text_, id);
        text_ += '\n';
        const auto earlier = lines_.find(id);
        writeSites(sites, earlier == lines_.end() ? nullptr : &earlier->second, lines[id]);
    }
    text_ += "end";
    lines_ = std::move(lines);
    return text_;
}

// The earlier sites ascend by position as the new ones do, so one walk finds each match; the
// lines taken over one after another lie one after another in the earlier text too, and are
// copied in one piece.
void VoteHistogramTextWriter::writeSites(const std::vector<TargetRowOutcomeSite>& sites,
                                         const std::vector<SiteLines>* earlier,
                                         std::vector<SiteLines>& lines) {
    lines.reserve(sites.size());
    std::size_t e = 0;
    std::size_t takenFrom = 0;
    std::size_t taken = 0; // the earlier text's bytes not yet copied
    const auto copyTaken = [&] {
        text_.append(earlierText_, takenFrom, taken);
        taken = 0;
    };
    for (const TargetRowOutcomeSite& site : sites) {
        if (earlier) {
            while (e < earlier->size() && (*earlier)[e].site.position < site.position) {
                ++e;
            }
        }
        const std::size_t offset = text_.size() + taken;
        if (earlier && e < earlier->size() && writtenAlike((*earlier)[e].site, site)) {
            const SiteLines& kept = (*earlier)[e];
            if (taken > 0 && takenFrom + taken != kept.offset) {
                copyTaken();
            }
            if (taken == 0) {
                takenFrom = kept.offset;
            }
            taken += kept.length;
            lines.push_back({site, offset, kept.length});
            continue;
        }
        copyTaken();
        appendSite(text_, site);
        lines.push_back({site, offset, text_.size() - offset});
    }
    copyTaken();
}

} // namespace tonvik
