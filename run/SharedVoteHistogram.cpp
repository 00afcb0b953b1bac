#include "run/SharedVoteHistogram.h"

#include <algorithm>

namespace tonvik {

namespace {

// A piece grows by the bins added in it until it is split again into pieces of this size.
constexpr std::size_t kPieceBins = 64;

} // namespace

SharedVoteHistogram::const_iterator& SharedVoteHistogram::const_iterator::operator++() {
    if (++bin_ == (*pieces_)[piece_]->size()) {
        ++piece_;
        bin_ = 0;
    }
    return *this;
}

SharedVoteHistogram SharedVoteHistogram::changedBy(std::span<const VoteHistogramBinChange> changes,
                                                   const Bins& bins) const {
    // Each piece's size and whether a change reached it, followed through the changes in the
    // order they were made: a place counts from the first bin as the bins stood then.
    std::vector<std::size_t> sizes;
    std::vector<bool> changed(pieces_.size(), false);
    for (const std::shared_ptr<const Bins>& piece : pieces_) {
        sizes.push_back(piece->size());
    }
    for (const VoteHistogramBinChange& change : changes) {
        std::size_t piece = 0;
        for (std::size_t first = 0; piece < sizes.size() && change.place >= first + sizes[piece];
             ++piece) {
            first += sizes[piece];
        }
        if (piece == sizes.size()) {
            // Only an added bin lies past the last one: it joins the last piece.
            if (sizes.empty()) {
                sizes.push_back(0);
                changed.push_back(true);
            }
            piece = sizes.size() - 1;
        }
        sizes[piece] += change.added ? 1 : 0;
        changed[piece] = true;
    }
    SharedVoteHistogram result;
    result.size_ = bins.size();
    std::size_t first = 0;
    for (std::size_t piece = 0; piece < sizes.size(); ++piece) {
        if (!changed[piece]) {
            result.pieces_.push_back(pieces_[piece]);
            first += sizes[piece];
            continue;
        }
        // A piece that grew past twice the size is split into pieces of about the size.
        const std::size_t parts =
            sizes[piece] > 2 * kPieceBins ? (sizes[piece] + kPieceBins - 1) / kPieceBins : 1;
        for (std::size_t part = 0; part < parts; ++part) {
            const std::size_t from = first + sizes[piece] * part / parts;
            const std::size_t to = first + sizes[piece] * (part + 1) / parts;
            const auto begin = bins.begin() + static_cast<std::ptrdiff_t>(from);
            const auto end = bins.begin() + static_cast<std::ptrdiff_t>(to);
            result.pieces_.push_back(std::make_shared<const Bins>(begin, end));
        }
        first += sizes[piece];
    }
    return result;
}

bool SharedVoteHistogram::operator==(const SharedVoteHistogram& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

bool SharedVoteHistogram::operator==(const Bins& bins) const {
    return size_ == bins.size() && std::equal(begin(), end(), bins.begin());
}

} // namespace tonvik
