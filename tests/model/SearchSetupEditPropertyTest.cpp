// Random sequences of every search setup edit, with legal and odd inputs: a valid setup stays
// valid or the edit is refused and changes nothing, and every list a save accepts reads back
// equal.
#include "model/AdjustTargetText.h"
#include "model/SearchSetupEditing.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using namespace fixture;

// The largest and the smallest positive finite doubles: doubling the first overflows to infinity,
// and halving the second rounds to zero.
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// Draws the inputs of the edits: mostly legal, often odd.
class EditInputs {
  public:
    // Every draw comes from this one engine, so adding, removing or reordering a draw changes
    // everything after it. Draws made as arguments of one function call have no fixed order in
    // C++, so a seed's sequence can differ between compilers.
    explicit EditInputs(std::uint64_t seed) : random_(seed) {}

    bool chance(double probability) { return std::bernoulli_distribution(probability)(random_); }
    // The count must not be zero, since count - 1 would wrap around to the largest size.
    std::size_t index(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // Returns a reference into the given list. When that list is a temporary, the result has to be
    // copied within the same expression, as the callers here do.
    template <typename T> const T& pick(const std::vector<T>& choices) {
        return choices[index(choices.size())];
    }

    // One draw in five is odd. Of the rest, three in ten reuse a value of the setup if it has any,
    // which leaves about 56 in 100 to be made new.
    ResolvedTargetValue value(const TargetSearchSetup& setup) {
        if (chance(0.2)) {
            return oddValue();
        }
        if (chance(0.3)) {
            if (const std::vector<ResolvedTargetValue> known = valuesIn(setup); !known.empty()) {
                return pick(known); // so that values match pills and ranges
            }
        }
        // The ends and the middle come up half of the time, because exact bounds are where
        // comparisons tend to go wrong.
        const double coordinate = pick<double>({0.0, 1.0, 0.5, uniform(), uniform(), uniform()});
        // The value is drawn apart from the coordinate, so the two need not rise together.
        ResolvedTargetValue value{pick<double>({coordinate, -1e300, kMax, -kDenormMin}), coordinate,
                                  std::nullopt, "v", std::nullopt};
        if (chance(0.3)) {
            // Only six possible identities, so that different values often share one.
            value.stepIdentity = std::uniform_int_distribution<std::int64_t>(-2, 3)(random_);
        }
        return value;
    }

    double weight() {
        // Sums and ratios are stressed as well as single weights: 1e308 twice already exceeds the
        // largest double, and 1e-310 is below the normal range.
        return pick<double>(
            {0.0, -0.0, 1.0, 2.5, 3.0, 1e308, kMax, kDenormMin, 1e-310, kNaN, kInf, -1.0});
    }

    double share() {
        // 1.0 - 1e-16 rounds to the largest double below 1, which leaves almost nothing for the
        // other pills.
        return pick<double>(
            {0.0, -0.0, 0.25, 0.5, 0.9, 1.0, kDenormMin, 1.0 - 1e-16, kNaN, kInf, -0.5, 1.5});
    }

    std::string pillId(const TargetSearchSetup& setup) {
        std::vector<std::string> ids{"", "pill-99"};
        if (setup.discrete) {
            for (const DiscreteValuePill& pill : setup.discrete->pills) {
                // Three copies of each id favour pills that exist: with two pills, at least six of
                // the eight choices name one of them.
                ids.insert(ids.end(), 3, pill.id);
            }
        }
        return pick(ids);
    }

    // The resolver draws anew on each call, so the same coordinate may resolve once and fail the
    // next time. About 10 calls in 100 give nothing, 18 an odd value and 72 the plain one. It
    // holds this object's address and must not outlive it.
    TargetSearchCoordinateResolver resolver() {
        return [this](double coordinate) -> std::optional<ResolvedTargetValue> {
            if (chance(0.1)) {
                return std::nullopt;
            }
            return chance(0.2) ? oddValue() : at(coordinate);
        };
    }

  private:
    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

    ResolvedTargetValue oddValue() {
        ResolvedTargetValue value = at(pick<double>({kNaN, -0.25, 1.25, kInf, 0.5}));
        // 0.5 is an ordinary coordinate, so here the value is made non-finite instead; the other
        // draws are odd through the coordinate.
        if (value.normalizedCoordinate == 0.5) {
            value.value = pick<double>({kNaN, kInf, -kInf});
        }
        return value;
    }

    // Takes both parts whenever they are present, whichever mode is active.
    static std::vector<ResolvedTargetValue> valuesIn(const TargetSearchSetup& setup) {
        std::vector<ResolvedTargetValue> values;
        if (setup.continuous) {
            values.insert(values.end(), {setup.continuous->minimum, setup.continuous->maximum,
                                         setup.continuous->center});
        }
        if (setup.discrete) {
            values.push_back(setup.discrete->current);
            for (const DiscreteValuePill& pill : setup.discrete->pills) {
                values.push_back(pill.value);
            }
        }
        return values;
    }

    std::mt19937_64 random_;
};

using SetupEdit = std::function<SearchSetupEditResult(TargetSearchSetup&)>;
using PillsEdit = std::function<SearchSetupEditResult(DiscreteSearchSetup&)>;

// One edit of every kind, each drawing its inputs as it runs. An edit of a part the setup
// does not have is a refusal that changes nothing.
class RandomEdits {
  public:
    RandomEdits(std::uint64_t seed) : in(seed) {
        // Drawn once and kept for the whole sequence, so the edits and the later validation work
        // from the same capabilities.
        capabilities = {in.chance(0.8), -kMax, kMax, 0.0, 1.0};
        rangeFollowsCenter = in.chance(0.5);
        // A failure prints the position in this list, counted from 0: edit 5 is the continuous
        // readback. Adding or removing an entry changes which edits every seed draws.
        edits_ = {
            [this](auto& s) { return mode(s, TargetSearchMode::continuous); },
            [this](auto& s) { return mode(s, TargetSearchMode::discrete); },
            [this](auto& s) { return setContinuousMinimum(s, in.value(s), capabilities); },
            [this](auto& s) { return setContinuousMaximum(s, in.value(s), capabilities); },
            [this](auto& s) { return moveCenter(s); },
            [this](auto& s) {
                // Reports success even when there is no continuous part, in which case nothing
                // changes.
                if (s.continuous) {
                    applyExternalContinuousReadback(*s.continuous, in.value(s));
                }
                return SearchSetupEditResult::done();
            },
            pills([this](auto& d) {
                // The id is usually one the setup already has, so adding a duplicate is tried
                // often.
                return addDiscretePill(d, DiscreteValuePill{in.pillId(view(d)), in.value(view(d)),
                                                            in.weight(), in.chance(0.5)});
            }),
            pills([this](auto& d) {
                return addDiscretePill(d, in.value(view(d)),
                                       in.chance(0.5) ? std::optional<double>() : in.weight());
            }),
            pills([this](auto& d) {
                return selectCurrentPill(d, in.pillId(view(d)), in.value(view(d)));
            }),
            pills([this](auto& d) { return moveCurrentPill(d, in.value(view(d))); }),
            pills([this](auto& d) {
                return applyExternalDiscreteReadback(d, in.value(view(d)), in.chance(0.3));
            }),
            pills([this](auto& d) {
                return setDiscretePillWeight(d, in.pillId(view(d)), in.weight());
            }),
            pills([this](auto& d) {
                return setDiscretePillNormalizedShare(d, in.pillId(view(d)), in.share());
            }),
            pills([this](auto& d) { return removeDiscretePill(d, in.pillId(view(d))); }),
            [this](auto& s) { return applyActiveDiscreteReadback(s, in.value(s), in.chance(0.3)); },
            [this](auto& s) { return selectActiveDiscretePill(s, in.pillId(s), in.value(s)); },
            [this](auto& s) { return previewActiveDiscretePill(s, in.pillId(s), in.value(s)); },
            [this](auto& s) { return finalizeActiveDiscretePill(s, in.pillId(s), in.value(s)); },
            [this](auto& s) { return moveActiveDiscreteCurrentPill(s, in.value(s)); },
        };
    }
    // The stored edits hold this object's address, so those of a copy would still draw from the
    // original.
    RandomEdits(const RandomEdits&) = delete;
    RandomEdits& operator=(const RandomEdits&) = delete;

    std::size_t count() const { return edits_.size(); }
    SearchSetupEditResult apply(std::size_t which, TargetSearchSetup& setup) {
        return edits_[which](setup);
    }

    EditInputs in;
    TargetSearchCapabilities capabilities;
    bool rangeFollowsCenter = false;

  private:
    // Wraps a copy of the discrete part so that the input helpers, which take a whole setup, can
    // read its pills. The edit itself still works on the original.
    static TargetSearchSetup view(const DiscreteSearchSetup& discrete) {
        return {TargetSearchMode::discrete, std::nullopt, discrete};
    }

    static SetupEdit pills(PillsEdit edit) {
        // The edit is captured by copy because the parameter is gone once this function returns.
        // The refusal carries a message because the test requires one for every refusal.
        return [edit](TargetSearchSetup& s) {
            return s.discrete ? edit(*s.discrete) : SearchSetupEditResult::refused("no part");
        };
    }

    SearchSetupEditResult mode(TargetSearchSetup& s, TargetSearchMode m) {
        return setActiveSearchMode(s, m, in.value(s), capabilities, in.chance(0.3));
    }

    SearchSetupEditResult moveCenter(TargetSearchSetup& s) {
        if (!s.continuous) {
            return SearchSetupEditResult::refused("no part");
        }
        return moveContinuousCenter(*s.continuous, in.value(s), capabilities, in.resolver(),
                                    rangeFollowsCenter);
    }

    std::vector<SetupEdit> edits_;
};

AdjustTargetList listOf(const TargetSearchSetup& setup, bool rangeFollowsCenter) {
    CapturedTarget target;
    target.identity = fxIdentity(TargetKind::fxParameter, "{T}", "{F}", 0, 2);
    // Computed from the identity set just above, so that has to come first.
    target.stableId = stableTargetId(target.identity);
    target.searchSetup = setup;
    AdjustTargetList list;
    list.targets.push_back(std::move(target));
    list.rangeFollowsCenter = rangeFollowsCenter;
    return list;
}

// A field of the stored list overwritten with an odd value, past every edit's checks.
void damage(EditInputs& in, AdjustTargetList& list) {
    // Needs a target that has a setup, which listOf provides.
    TargetSearchSetup& setup = *list.targets[0].searchSetup;
    // Not all of these need be refused: -0.0 and the smallest positive double may be legal, so the
    // save may go either way.
    const double odd = in.pick<double>({kNaN, kInf, -1.0, 1.5, -0.0, kDenormMin});
    if (setup.discrete && in.chance(0.5)) {
        DiscreteValuePill& pill =
            in.chance(0.5) ? setup.discrete->pills.front() : setup.discrete->pills.back();
        (in.chance(0.5) ? pill.weight : pill.value.normalizedCoordinate) = odd;
    } else if (setup.continuous) {
        (in.chance(0.5) ? setup.continuous->center.value
                        : setup.continuous->minimum.normalizedCoordinate) = odd;
    } else {
        // Reached only when the setup has no continuous part.
        setup.activeMode = static_cast<TargetSearchMode>(in.chance(0.5) ? 2 : 0);
    }
}

TEST(SearchSetupEditProperty, ValidSetupsStayValidAndEverySavedListReadsBack) {
    constexpr int kSequences = 100;
    constexpr int kSteps = 50;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        // Each sequence has its own seed, so the sequence number in a failure is enough to run
        // that one alone.
        RandomEdits edits(0x5eed0000 + static_cast<std::uint64_t>(sequence));
        TargetSearchSetup setup = makeFixedTargetSearchSetup(at(0.5), edits.capabilities);
        fake::FakeHostAdapter host;
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE("sequence " + std::to_string(sequence) + ", step " + std::to_string(step));
            // A full copy, since a refused edit must leave every part as it was, not just the one
            // it aimed at.
            const TargetSearchSetup before = setup;
            const std::size_t which = edits.in.index(edits.count());
            const SearchSetupEditResult result = edits.apply(which, setup);
            if (!result.applied) {
                ASSERT_EQ(setup, before) << "edit " << which << ": " << result.message;
                ASSERT_FALSE(result.message.empty()) << "edit " << which;
            }
            // Checked after refusals as well. Each edit starts from a setup that passed this
            // check, so a failure points at the latest edit.
            ASSERT_EQ(validateTargetSearchSetup(setup, edits.capabilities), "") << "edit " << which;

            const AdjustTargetList list = listOf(setup, edits.rangeFollowsCenter);
            ASSERT_TRUE(host.saveAdjustTargets(list)) << "edit " << which;
            ASSERT_EQ(host.loadAdjustTargets(), list) << "edit " << which;

            // The damage goes into a copy, so the next edit still starts from the valid setup.
            AdjustTargetList damaged = list;
            damage(edits.in, damaged);
            const bool saved = host.saveAdjustTargets(damaged);
            // An accepted save must read back as given, and a refused one must leave the list
            // stored a few lines above untouched.
            ASSERT_EQ(host.loadAdjustTargets(), saved ? damaged : list);
        }
    }
}

} // namespace
} // namespace tonvik
