/*
 * Sets up each scene target's row by moving the pointer in the panel, then reads back what the
 * project stores. A continuous row has its handles dragged; a discrete row is switched to pills,
 * which are added, removed and weighted. A gesture is followed by a wait until the panel or the
 * stored setup shows its effect, and code after a require relies on its condition holding. The log
 * takes the stored values, not the scene's, and gains one range and one pill list for each target,
 * so both lists keep the order of the targets.
 */
#include "runner/SceneRowSetup.h"

#include "model/AdjustTargetText.h"
#include "runner/PanelSurface.h"
#include "runner/RunRecording.h"
#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/appkit/StandinReaperScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tonvik::host {

namespace {

constexpr double kStepSeconds = 30.0; // the longest any one step of the user may take
// A handle dragged, or a pill placed, lands within a pixel or two of the place aimed at on a
// track of 100 points or more.
constexpr double kPlaceTolerance = 0.02;
// A weight drag moves the share by a hundredth a point, and lands on the point aimed at.
constexpr double kShareTolerance = 0.01;
// A pointer move is tried again after a while without the change it should show.
constexpr int kPointerAttempts = 5;
// One attempt may wait this long for the effect and then this long again before the next, so five
// attempts take up to about 10 seconds.
constexpr double kPointerSeconds = 1.0;

// Three decimals for log and message texts only; comparisons use the unrounded values.
std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A place of 0.515 is near 0.50, while 0.53 is not.
bool near(double a, double b) {
    return std::abs(a - b) <= kPlaceTolerance;
}

// Gives 0 when there are no pills or all of them have weight 0, which matters to a caller that
// divides by it.
double totalWeight(const DiscreteSearchSetup& setup) {
    double total = 0.0;
    for (const DiscreteValuePill& pill : setup.pills) {
        total += pill.weight;
    }
    return total;
}

// The pill of weight above 0 nearest the value, within the tolerance; null when none.
const DiscreteValuePill* pillAt(const DiscreteSearchSetup& setup, double value) {
    // The result points into the setup passed in, so it must not outlive it. For a value of 0.50,
    // pills at 0.49 and 0.515 are both within the tolerance and 0.49 wins; of two equally near,
    // the first in the list wins.
    const DiscreteValuePill* found = nullptr;
    for (const DiscreteValuePill& pill : setup.pills) {
        const double distance = std::abs(pill.value.normalizedCoordinate - value);
        if (pill.weight > 0.0 && distance <= kPlaceTolerance &&
            (found == nullptr || distance < std::abs(found->value.normalizedCoordinate - value))) {
            found = &pill;
        }
    }
    return found;
}

} // namespace

// None stands both for no stored text and for a text that cannot be read back.
std::optional<AdjustTargetList> storedAdjustTargets(const standin::ReaperStandin& host,
                                                    ReaProject* project) {
    const std::optional<std::string> text =
        host.projectExtState(project, "Tonvik", "adjust_targets");
    return text ? deserializeAdjustTargetsChecked(*text) : std::nullopt;
}

// Each row id gets one entry in the ranges and one in the pills, even when nothing is stored for
// it, so index k of the result belongs to index k of the ids.
BatchSearch storedSearch(const standin::ReaperStandin& host, ReaProject* project,
                         const std::vector<std::string>& rowIds) {
    BatchSearch search;
    const std::optional<AdjustTargetList> stored = storedAdjustTargets(host, project);
    for (const std::string& id : rowIds) {
        search.ranges.emplace_back();
        search.pills.emplace_back();
        const TargetSearchSetup* found = nullptr;
        // The scan stops at the first target that has both the id and a setup; one with the id
        // alone leaves found null and the scan goes on.
        for (std::size_t t = 0; stored && t < stored->targets.size() && !found; ++t) {
            const CapturedTarget& target = stored->targets[t];
            found = target.stableId == id && target.searchSetup ? &*target.searchSetup : nullptr;
        }
        if (found == nullptr) {
            continue;
        }
        const TargetSearchSetup& setup = *found;
        if (setup.activeMode == TargetSearchMode::continuous && setup.continuous) {
            search.ranges.back() = {setup.continuous->minimum.normalizedCoordinate,
                                    setup.continuous->maximum.normalizedCoordinate};
        } else if (setup.activeMode == TargetSearchMode::discrete && setup.discrete) {
            // Shares are weights over the total: weights 3, 1 and 0 give shares of 0.75 and 0.25,
            // and the pill at 0 is left out.
            const double total = totalWeight(*setup.discrete);
            // The span starts inverted so that the first pill sets both ends: a pill at 0.3 makes
            // it 0.3 to 0.3, and a second at 0.7 widens it to 0.3 to 0.7.
            std::array<double, 2> span{1.0, 0.0};
            for (const DiscreteValuePill& pill : setup.discrete->pills) {
                if (pill.weight > 0.0) {
                    const double value = pill.value.normalizedCoordinate;
                    search.pills.back().push_back({value, pill.weight / total});
                    span = {std::min(span[0], value), std::max(span[1], value)};
                }
            }
            // With no pill in the search the span is still inverted, so the range keeps its
            // default instead.
            if (!search.pills.back().empty()) {
                search.ranges.back() = span;
            }
        }
    }
    return search;
}

std::string SceneRowSetup::name(std::size_t k) const {
    const SceneTarget& target = scene_.targets[k];
    return target.track + " / " + target.fx + " / " + target.parameter;
}

// The setup the project stores for the scene target's row.
const TargetSearchSetup* SceneRowSetup::storedSetup(std::size_t k) {
    // The project is read anew on each call, so a wait that polls this sees changes. The returned
    // pointer leads into read_, which the next call replaces: use it before another stored lookup,
    // or copy what it points to, as heldPills does.
    read_ = storedAdjustTargets(host_, project_);
    if (!read_) {
        return nullptr;
    }
    for (const CapturedTarget& target : read_->targets) {
        if (target.stableId == rowIds_[k] && target.searchSetup) {
            return &*target.searchSetup;
        }
    }
    return nullptr;
}

// Null also when a discrete setup is stored but the continuous mode is the active one; storedRange
// works the same way round.
const DiscreteSearchSetup* SceneRowSetup::storedPills(std::size_t k) {
    const TargetSearchSetup* setup = storedSetup(k);
    return setup && setup->activeMode == TargetSearchMode::discrete && setup->discrete
               ? &*setup->discrete
               : nullptr;
}

const ContinuousSearchSetup* SceneRowSetup::storedRange(std::size_t k) {
    const TargetSearchSetup* setup = storedSetup(k);
    return setup && setup->activeMode == TargetSearchMode::continuous && setup->continuous
               ? &*setup->continuous
               : nullptr;
}

void SceneRowSetup::setUp() {
    for (std::size_t k = 0; k < scene_.targets.size(); ++k) {
        if (scene_.targets[k].discrete()) {
            setPills(k);
        } else {
            setRange(k);
            // An empty list keeps the logged pills in step with the targets; for a discrete row
            // readBackPills adds the list.
            log_.searchedPills.emplace_back();
        }
    }
}

// --- A continuous row: its handles ---

// The handle that would cross the other first goes last.
void SceneRowSetup::setRange(std::size_t k) {
    const SceneTarget& target = scene_.targets[k];
    const ContinuousSearchSetup* captured = storedRange(k);
    require(captured != nullptr, "the row of " + name(k) + " holds no search range");
    // From 0.2 - 0.4 to 0.6 - 0.8, the new minimum lies above the old maximum, so the maximum
    // moves to 0.8 first. From 0.2 - 0.4 to 0.05 - 0.1 the minimum goes first. The captured range
    // is last used here, since the lookups in dragHandle replace it.
    const bool maximumFirst = target.minimum > captured->maximum.normalizedCoordinate;
    for (const bool maximum : {maximumFirst, !maximumFirst}) {
        dragHandle(k, maximum, maximum ? target.maximum : target.minimum);
    }
    // Read again after the drags; the values logged may lie up to the place tolerance away from
    // the scene's.
    const ContinuousSearchSetup& searched = *storedRange(k);
    log_.searchedRanges.push_back(
        {searched.minimum.normalizedCoordinate, searched.maximum.normalizedCoordinate});
    log_.events.push_back("Dragged the range of " + name(k) + " to " +
                          fixed(searched.minimum.normalizedCoordinate) + " - " +
                          fixed(searched.maximum.normalizedCoordinate));
}

void SceneRowSetup::dragHandle(std::size_t k, bool maximum, double coordinate) {
    const auto placed = [&] {
        const ContinuousSearchSetup* range = storedRange(k);
        return range != nullptr &&
               near((maximum ? range->maximum : range->minimum).normalizedCoordinate, coordinate);
    };
    // A handle already within the tolerance is not dragged.
    if (placed()) {
        return;
    }
    const std::string handle = maximum ? "maximum" : "minimum";
    // The condition is the drag itself, so it can be tried until the panel reports that it took
    // the handle. The wait after it is a separate one, for the stored range to follow.
    require(
        screen_.runUntil([&] { return panel_.dragRangeHandle(rowIds_[k], maximum, coordinate); },
                         kStepSeconds),
        "the row of " + name(k) + " shows no " + handle + " handle");
    require(screen_.runUntil(placed, kStepSeconds),
            "dragging the " + handle + " handle of " + name(k) + " did not set the range");
}

// --- A discrete row: its pills ---

DiscreteSearchSetup SceneRowSetup::heldPills(std::size_t k) {
    // Returns a copy, so the caller can keep it while later lookups replace read_.
    const DiscreteSearchSetup* setup = storedPills(k);
    require(setup != nullptr, "the project no longer holds the pills of " + name(k));
    return *setup;
}

// The reference leads into the setup passed in, so the caller must keep that setup for as long as
// it uses the pill.
const DiscreteValuePill& SceneRowSetup::heldPill(const DiscreteSearchSetup& setup, std::size_t k,
                                                 double value) const {
    const DiscreteValuePill* pill = pillAt(setup, value);
    require(pill != nullptr, "the project holds no pill of " + name(k) + " at " + fixed(value));
    return *pill;
}

// Moves the pointer, then waits for what the move shows; again a few times, as a move may land
// while the view lays out anew.
bool SceneRowSetup::pointUntil(const std::function<bool()>& move,
                               const std::function<bool()>& shows) {
    for (int attempt = 0; attempt < kPointerAttempts; ++attempt) {
        // A move that reports failure skips the wait for its effect and goes straight to the pause
        // before the next attempt.
        if (move() && screen_.runUntil(shows, kPointerSeconds)) {
            return true;
        }
        screen_.run(kPointerSeconds);
    }
    return false;
}

// The weights come after adding and removing, as both change the total weight and with it every
// pill's share.
void SceneRowSetup::setPills(std::size_t k) {
    const SceneTarget& target = scene_.targets[k];
    require(storedRange(k) != nullptr || storedPills(k) != nullptr,
            "the row of " + name(k) + " holds no search setup");
    if (storedPills(k) == nullptr) {
        switchToDiscrete(k);
    }
    for (const double value : target.values) {
        // A pill at weight 0 does not count as present here, because pillAt passes over it.
        if (pillAt(heldPills(k), value) == nullptr) {
            addPill(k, value);
        }
    }
    // What the scene does not list goes; a pill at the control's value stays, at weight 0.
    while (const std::optional<DiscreteValuePill> unlisted = unlistedPill(k)) {
        // The loop ends because removePill returns only once this pill is gone or at weight 0, and
        // neither is reported as unlisted again.
        removePill(k, *unlisted);
    }
    setWeights(k);
    readBackPills(k);
}

// A pill of weight above 0 at none of the scene's values.
std::optional<DiscreteValuePill> SceneRowSetup::unlistedPill(std::size_t k) {
    // A pill is listed only if it is the nearest to one of the scene's values: with pills at 0.49
    // and 0.50 and a scene value of 0.50, the one at 0.49 is unlisted. Comparing addresses works
    // because both pointers lead into this one copy.
    const DiscreteSearchSetup setup = heldPills(k);
    const std::vector<double>& values = scene_.targets[k].values;
    for (const DiscreteValuePill& pill : setup.pills) {
        if (pill.weight > 0.0 && std::none_of(values.begin(), values.end(), [&](double value) {
                return pillAt(setup, value) == &pill;
            })) {
            return pill;
        }
    }
    return std::nullopt;
}

// The row expanded shows its Target Setup pop-up; Discrete is chosen there.
void SceneRowSetup::switchToDiscrete(std::size_t k) {
    // The disclosure button is clicked only when the row is not expanded yet.
    require(panel_.rowExpanded(rowIds_[k]) ||
                (panel_.clickDisclosure(rowIds_[k]) &&
                 screen_.runUntil([&] { return panel_.rowExpanded(rowIds_[k]); }, kStepSeconds)),
            "a click on the disclosure button of " + name(k) + " does not expand its row");
    require(screen_.runUntil([&] { return panel_.chooseTargetSetup(rowIds_[k], "Discrete"); },
                             kStepSeconds),
            "the Target Setup pop-up of " + name(k) + " offers no Discrete setup");
    // The stored setup alone is not enough: the next steps point at pills on the track, so the
    // panel must show them too.
    require(
        screen_.runUntil([&] { return storedPills(k) != nullptr && panel_.showsPills(rowIds_[k]); },
                         kStepSeconds),
        "choosing Discrete for " + name(k) + " did not make its row discrete");
    log_.events.push_back("Chose Discrete in the Target Setup pop-up of " + name(k));
}

// The pointer over the track at the value previews a pill there; a click in it adds it.
void SceneRowSetup::addPill(std::size_t k, double value) {
    // Counted before the click, so that a larger count afterwards tells that the pill was added.
    const std::size_t pills = heldPills(k).pills.size();
    require(pointUntil([&] { return panel_.hoverTrack(rowIds_[k], value); },
                       [&] { return near(panel_.pillPreviewCoordinate(rowIds_[k]), value); }),
            "the pointer over the track of " + name(k) + " at " + fixed(value) +
                " previews no pill there");
    require(panel_.clickPillPreview(rowIds_[k]),
            "the row of " + name(k) + " lost its previewed pill");
    require(screen_.runUntil(
                [&] {
                    const DiscreteSearchSetup* setup = storedPills(k);
                    return setup != nullptr && setup->pills.size() > pills;
                },
                kStepSeconds),
            "a click in the previewed pill of " + name(k) + " added no pill");
    // The last pill in the stored list is taken as the new one, and its stored place is logged,
    // which may differ slightly from the value aimed at.
    log_.events.push_back("Added a pill to " + name(k) + " at " +
                          fixed(heldPills(k).pills.back().value.normalizedCoordinate) +
                          ": the pointer over the track, a click in the pill it previewed");
}

// From the pill's action bar; the pill of the control's value stays, at weight 0.
void SceneRowSetup::removePill(std::size_t k, const DiscreteValuePill& pill) {
    const std::string at = fixed(pill.value.normalizedCoordinate);
    require(pointUntil([&] { return panel_.hoverPill(rowIds_[k], pill.id); },
                       [&] { return panel_.showsPillActions(rowIds_[k], pill.id); }) &&
                panel_.clickPillRemove(rowIds_[k], pill.id),
            "the pill of " + name(k) + " at " + at + " shows no remove control");
    // Both outcomes of a removal end the wait: the pill is missing from the list, or it is still
    // there at weight 0.
    require(screen_.runUntil(
                [&] {
                    const DiscreteSearchSetup* setup = storedPills(k);
                    return setup != nullptr &&
                           std::none_of(setup->pills.begin(), setup->pills.end(),
                                        [&](const DiscreteValuePill& p) {
                                            return p.id == pill.id && p.weight > 0.0;
                                        });
                },
                kStepSeconds),
            "removing the pill of " + name(k) + " at " + at + " left it in the search");
    log_.events.push_back("Removed the pill of " + name(k) + " at " + at + " from its action bar");
}

// A result of -1 means that the project holds no such pill or no discrete setup; setShare requires
// 0 or more before it drags.
double SceneRowSetup::storedShare(std::size_t k, const std::string& pillId) {
    const DiscreteSearchSetup* setup = storedPills(k);
    if (setup == nullptr) {
        return -1.0;
    }
    for (const DiscreteValuePill& pill : setup->pills) {
        if (pill.id == pillId) {
            return pill.weight / totalWeight(*setup);
        }
    }
    return -1.0;
}

// A vertical drag on the pill's weight control: a point up adds a hundredth to its share.
void SceneRowSetup::setShare(std::size_t k, const DiscreteValuePill& pill, double share) {
    const double from = storedShare(k, pill.id);
    require(from >= 0.0, "the project no longer holds the pill of " + name(k) + " at " +
                             fixed(pill.value.normalizedCoordinate));
    // A share within 0.005 of the goal is left alone, half of what the wait after a drag accepts.
    if (std::abs(from - share) <= kShareTolerance / 2.0) {
        return;
    }
    const std::string at = fixed(pill.value.normalizedCoordinate);
    // The drag is given in points: from a share of 0.25 to 0.40 it is 15 up, and from 0.25 to 0.10
    // it is -15, so down. The weight control is reached by hovering first, until the pill's
    // actions show.
    require(pointUntil([&] { return panel_.hoverPill(rowIds_[k], pill.id); },
                       [&] { return panel_.showsPillActions(rowIds_[k], pill.id); }) &&
                panel_.dragPillWeight(rowIds_[k], pill.id, (share - from) * 100.0),
            "the pill of " + name(k) + " at " + at + " shows no weight control");
    require(screen_.runUntil(
                [&] { return std::abs(storedShare(k, pill.id) - share) <= kShareTolerance; },
                kStepSeconds),
            "dragging the weight of the pill of " + name(k) + " at " + at +
                " did not set its share to " + fixed(share));
    log_.events.push_back("Dragged the weight of the pill of " + name(k) + " at " + at +
                          " to a share of " + fixed(storedShare(k, pill.id)));
}

// A share set keeps the other pills' ratios, so the pills are set in the scene's order, each
// to its ratio to those before it: the last drag leaves every ratio as the scene's.
void SceneRowSetup::setWeights(std::size_t k) {
    // The first pill is not dragged; its share follows from the others. Scene weights 1, 1, 2 with
    // stored weights 1, 1, 1 go like this: the second pill has ratio 1/1 x 1/2 = 0.5 and so share
    // 1/3, which it already has; the third has ratio 2/2 x 2/2 = 1 and so share 0.5, leaving 0.25
    // for each of the others.
    const SceneTarget& target = scene_.targets[k];
    double earlier = target.weights[0];
    for (std::size_t i = 1; i < target.values.size(); ++i) {
        // Read again for each pill, as the drag before may have changed the stored weights.
        const DiscreteSearchSetup setup = heldPills(k);
        double before = 0.0; // the stored weight of the pills before this one
        for (std::size_t j = 0; j < i; ++j) {
            before += heldPill(setup, k, target.values[j]).weight;
        }
        const DiscreteValuePill pill = heldPill(setup, k, target.values[i]);
        // This counts the pills not yet set as well, since a share is taken of the whole total;
        // before / others corrects the ratio for them.
        const double others = totalWeight(setup) - pill.weight;
        const double ratio = target.weights[i] / earlier * before / others;
        // A ratio r of this pill to all the others is a share of r / (1 + r): 1 gives 0.5, and 3
        // gives 0.75.
        setShare(k, pill, ratio / (1.0 + ratio));
        earlier += target.weights[i];
    }
}

// What the project holds is what the run searches: the scene's pills, shares as the scene's.
void SceneRowSetup::readBackPills(std::size_t k) {
    const SceneTarget& target = scene_.targets[k];
    const DiscreteSearchSetup setup = heldPills(k);
    double sceneTotal = 0.0;
    for (const double weight : target.weights) {
        sceneTotal += weight;
    }
    // Differences are gathered rather than raised one at a time, so the one message names them
    // all.
    std::string differs;
    std::vector<SearchedPill> searched;
    for (std::size_t i = 0; i < target.values.size(); ++i) {
        const DiscreteValuePill* pill = pillAt(setup, target.values[i]);
        const double share = target.weights[i] / sceneTotal;
        if (pill == nullptr) {
            differs += "; no pill at " + fixed(target.values[i]);
            continue;
        }
        searched.push_back({pill->value.normalizedCoordinate, pill->weight / totalWeight(setup)});
        // Twice the tolerance of a single drag is allowed, as later drags rescale the shares set
        // before them.
        if (std::abs(searched.back().share - share) > 2.0 * kShareTolerance) {
            differs += "; the pill at " + fixed(target.values[i]) + " has a share of " +
                       fixed(searched.back().share) + ", not " + fixed(share);
        }
    }
    if (const std::optional<DiscreteValuePill> unlisted = unlistedPill(k)) {
        differs += "; a pill at " + fixed(unlisted->value.normalizedCoordinate);
    }
    require(differs.empty(),
            "the project holds other pills for " + name(k) + " than the scene" + differs);
    // Past the require, searched holds one entry for each scene value; there must be at least one
    // for low and high to be read.
    const auto [low, high] = std::minmax_element(
        searched.begin(), searched.end(),
        [](const SearchedPill& a, const SearchedPill& b) { return a.value < b.value; });
    // Pills at 0.2, 0.5 and 0.9 log a range of 0.2 to 0.9. The iterators lead into searched, so
    // they are read before it is moved away.
    log_.searchedRanges.push_back({low->value, high->value});
    log_.searchedPills.push_back(std::move(searched));
}

} // namespace tonvik::host
