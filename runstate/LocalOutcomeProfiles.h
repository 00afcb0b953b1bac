#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tonvik {

struct LocalOutcomeProfile {
    double chosenWeight = 0.0;
    double notChosenWeight = 0.0;
    double droppedWeight = 0.0;
    bool positionsDiffer = false; // the near positions hold two distinct coordinates
};

// An observation's place on the anchored range, with its outcome and match.
struct PlacedOutcome {
    double position = 0.0;
    std::int32_t outcome = 0;
    std::uint64_t sequence = 0;
};

// The outcomes of the placed observations nearer than the neighbourhood to `at`, weighted by
// nearness and summed in observation order.
LocalOutcomeProfile localProfileAt(const std::vector<PlacedOutcome>& placed, double at,
                                   double neighborhood);

// The local profiles of a target's winners, kept from one proposal to the next. Between two
// re-anchorings a target's observations only grow, so each winner's sums go on from where they
// stood with the observations added since, in the same order: the same additions as a whole
// walk, so the same bits, for the cost of what is new. Kept sums are used only while the
// observations they took in still stand, bit for bit, at the head of the placed ones and the
// neighbourhood is the same; else they are summed again from the first observation.
class LocalOutcomeProfiles {
  public:
    // The profile of each winner, as localProfileAt gives it.
    std::vector<LocalOutcomeProfile> at(const std::vector<PlacedOutcome>& placed,
                                        const std::vector<double>& winners, double neighborhood);

  private:
    struct Sums {
        double chosen = 0.0;
        double notChosen = 0.0;
        double dropped = 0.0;
        double lowest = 0.0;
        double highest = 0.0;
    };

    bool keptSumsStand(const std::vector<PlacedOutcome>& placed, double neighborhood) const;
    static void sumAround(std::vector<std::pair<double, Sums*>>& places,
                          const std::vector<PlacedOutcome>& placed, double neighborhood);
    static void takeIn(Sums& sums, double at, const std::vector<PlacedOutcome>& placed,
                       std::size_t first, double neighborhood);
    static void add(Sums& sums, double at, const PlacedOutcome& observation, double neighborhood);
    static LocalOutcomeProfile profileOf(const Sums& sums);

    double neighborhood_ = 0.0;
    std::vector<PlacedOutcome> taken_; // the observations every kept sum took in
    // One sum a winner position; winners at equal positions share it.
    std::map<double, Sums> sums_;
};

} // namespace tonvik
