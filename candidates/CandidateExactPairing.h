#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvik {

// Two partner distances closer than this count as equal.

struct CandidatePairingEdge {
    std::int32_t i = 0; // the smaller position
    std::int32_t j = 0;
    double distance = 0.0;
};

// The exact search of the pairer over subsets of up to 32 positions (a bit each): the best
// pairing of a subset maximises its smallest partner distance, then the next smallest, and so
// on (places within the tolerance tie), and of full ties the smaller list of position pairs.
// Each subset pairs its lowest position first, so every subset is solved once; a memo entry
// keeps the best partner of that position and the solution's ascending distances.
class CandidateExactPairing {
  public:
    struct Pairing {
        bool valid = false;
        std::vector<CandidatePairingEdge> edges; // ascending by their smaller position
        std::int32_t bye = -1;
    };

    // distances: n x n, symmetric.
    CandidateExactPairing(std::size_t n, const std::vector<double>& distances);

    // The best pairing of all positions; of an odd number, of all but the bye whose pairing is
    // best, and of byes whose pairings tie, the one of the smaller candidate id.
    Pairing pairAll(const std::vector<std::uint64_t>& candidateIds);

  private:
    struct Entry {
        bool valid = false;
        std::int32_t partner = -1;
        std::size_t offset = 0; // of the ascending distances in the arena, unless keyed
        double smallest = 0.0;  // of those distances
        std::uint64_t key = 0;  // with keyed distances: smaller is better
        std::int32_t bye = -1;  // of a solution that leaves a position out: when it is this one
        double floor = 0.0;     // not valid: no solution reaches it
    };
    // Memo indexes by mask in an open-addressing table: the search visits only some ten
    // thousand subsets of twenty positions, and a table that small stays in the cache. A slot
    // keeps its mask beside its index, so that a probe reads one place.
    class MaskMemo {
      public:
        explicit MaskMemo(std::size_t positions);
        std::int32_t find(std::uint32_t mask) const; // -1: not solved
        void insert(std::uint32_t mask, std::int32_t index);

      private:
        struct Slot {
            std::uint32_t mask = 0;
            std::int32_t index = -1;
        };
        void resize(std::uint32_t bits);
        std::size_t home(std::uint32_t mask) const;
        void place(std::uint32_t mask, std::int32_t index);

        std::uint32_t bits_ = 0;
        std::vector<Slot> slots_;
        std::size_t count_ = 0;
    };

    // The best trial so far of a subset being solved.
    struct Best {
        std::int32_t partner = -1;
        double smallest = 0.0;
        std::uint64_t key = 0;
        double* distances = nullptr; // ascending; unless keyed
    };

    // Memo index of the best solution of mask.
    std::int32_t solve(std::uint32_t mask);
    std::int32_t solve(std::uint32_t mask, std::size_t count, double floor);
    // With keyed distances, of an odd mask with count pairs: the best solution that leaves one
    // position out (see pairAll).
    std::int32_t solveWithBye(std::uint32_t mask, std::size_t count, double floor);
    static bool reusable(const Entry& entry, double floor);
    // The floor a subset is solved for; without keyed distances, none.
    double floorFor(double needed) const;
    std::int32_t store(std::uint32_t mask, std::int32_t known, const Entry& entry);
    bool valid(std::int32_t index) const;
    // The solution's edges, ascending by their smaller position (the order they were chosen).
    std::vector<CandidatePairingEdge> edges(std::uint32_t mask) const;
    // The full order of two solved masks' solutions, valid or not.
    bool better(std::uint32_t maskA, std::uint32_t maskB) const;
    Pairing pairByTrials(std::uint32_t full, const std::vector<std::uint64_t>& candidateIds);
    Pairing pairByByeSubsets(std::uint32_t full);
    // Whether partner l of k, with the solution of its subset, beats the best so far of a
    // subset of count pairs; when it does, it becomes the best.
    bool offer(Best& best, const Entry& sub, std::size_t k, std::size_t l, std::size_t count);
    void orderPartners();
    void keyDistances(const std::vector<double>& levels);
    double distance(std::size_t i, std::size_t j) const { return distances_[i * n_ + j]; }

    std::size_t n_;
    const std::vector<double>& distances_;
    MaskMemo memo_;
    std::vector<Entry> entries_;
    std::vector<double> arena_;
    std::vector<std::vector<double>> best_;           // per depth: ascending distances
    std::vector<std::vector<double>> trial_;          // per depth
    std::vector<std::vector<std::int32_t>> partners_; // per lowest position: in trial order
    bool farthestFirst_ = false;                      // partners_ in descending distance
    // When no two different distances lie within the tolerance and there are few of them:
    // each distance's weight in the keys of the ascending distance lists that hold it.
    std::vector<std::uint64_t> weights_; // n x n; empty: not keyed
};

} // namespace tonvik
