#pragma once

#include "runstate/VoteHistogramFromHistory.h"
#include "runstate/VoteHistogramTally.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace tonvik {

// One target's vote histogram in a snapshot, held in pieces of consecutive bins that are shared
// by every snapshot built from the same history: a snapshot copies no bin and none of its
// labels, and a vote copies only the pieces whose bins it changed.
class SharedVoteHistogram {
  public:
    using Bins = std::vector<VoteHistogramBin>;
    using Pieces = std::vector<std::shared_ptr<const Bins>>;

    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = VoteHistogramBin;
        using difference_type = std::ptrdiff_t;
        using pointer = const VoteHistogramBin*;
        using reference = const VoteHistogramBin&;

        const_iterator() = default;
        reference operator*() const { return (*(*pieces_)[piece_])[bin_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return piece_ == other.piece_ && bin_ == other.bin_;
        }

      private:
        friend class SharedVoteHistogram;
        const_iterator(const Pieces* pieces, std::size_t piece) : pieces_(pieces), piece_(piece) {}

        const Pieces* pieces_ = nullptr;
        std::size_t piece_ = 0;
        std::size_t bin_ = 0;
    };

    SharedVoteHistogram() = default;

    // The histogram once the tally's changes after those this one holds are made, with bins the
    // tally's bins after them: the pieces no change reached are shared with this one.
    SharedVoteHistogram changedBy(std::span<const VoteHistogramBinChange> changes,
                                  const Bins& bins) const;

    const_iterator begin() const { return {&pieces_, 0}; }
    const_iterator end() const { return {&pieces_, pieces_.size()}; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const Pieces& pieces() const { return pieces_; }

    bool operator==(const SharedVoteHistogram& other) const;
    bool operator==(const Bins& bins) const;

  private:
    Pieces pieces_; // none empty
    std::size_t size_ = 0;
};

} // namespace tonvik
