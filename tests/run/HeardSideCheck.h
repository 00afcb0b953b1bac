#pragma once

// What a vote records against what the listener heard. The fake host keeps the side REAPER
// would make audible (a hand-off makes A heard, a side selection or a gain write its side, a
// pair load neither); the render on that side is what the listener heard, and a vote must count
// for it. Checked around every vote of the random walks and the resume reproducers.

#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunPreparationFixtures.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tonvik::fixture {

// The loaded-pair entry (a render handle less one, -1 for Before) of a candidate index of the
// run (-1 for Before); none for an index without a render.
inline std::optional<std::int32_t> loadedEntryOf(PreparedRunScene& scene, std::int32_t index) {
    if (index < 0) {
        return -1;
    }
    const std::vector<CandidateRecord>& records = scene.access().committed().records;
    if (static_cast<std::size_t>(index) >= records.size() || !records[index].renderHandle) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*records[index].renderHandle - 1);
}

// Taken right before a vote; `mismatch` after it tells whether the vote counted for another
// render than the one heard (empty when it did not, or when no vote was recorded). A vote is a
// decided match in the history or, in the Baseline Match, the selection it makes.
class HeardSideCheck {
  public:
    explicit HeardSideCheck(PreparedRunScene& scene)
        : scene_(scene), heard_(scene.host.heardLoadedIndex()),
          decided_(scene.run().history().size()),
          selected_(scene.run().baselineMatchPendingSelection() != BaselineMatchSelection::none) {}

    // Whether the command recorded a vote for a side.
    bool voteRecorded() const { return recorded().has_value(); }

    // Whether a vote was recorded while the host made no one side heard: the output given
    // back, or a pair loaded at unity. The run offers its vote with a stopped pair still loaded.
    bool votedUnheard() const { return voteRecorded() && !heard_; }

    // A vote recorded for another render than the one the host made heard.
    std::string mismatch() const {
        const std::optional<std::optional<std::int32_t>> entry = recorded();
        if (!entry || !heard_ || *entry == heard_) {
            return {};
        }
        const auto text = [](const std::optional<std::int32_t>& index) {
            return index ? (*index < 0 ? std::string("Before") : "render " + std::to_string(*index))
                         : std::string("nothing");
        };
        return "the vote counted for " + text(*entry) + " while the host played " + text(heard_);
    }

  private:
    // The loaded-pair entry of what the vote counted for; none when no vote was recorded.
    std::optional<std::optional<std::int32_t>> recorded() const {
        const PreparedListenRun& run = scene_.run();
        const std::vector<ListenMatchHistoryEntry>& history = run.history();
        if (history.size() == decided_ + 1 &&
            history.back().decision == ListenMatchDecision::chosen) {
            return loadedEntryOf(scene_, history.back().chosenCandidateIndex);
        }
        const BaselineMatchSelection selection = run.baselineMatchPendingSelection();
        if (!selected_ && history.size() == decided_ && selection != BaselineMatchSelection::none) {
            return loadedEntryOf(scene_, selection == BaselineMatchSelection::before
                                             ? -1
                                             : run.baselineMatchCandidateIndex());
        }
        return std::nullopt;
    }

    PreparedRunScene& scene_;
    std::optional<std::int32_t> heard_;
    std::size_t decided_;
    bool selected_;
};

} // namespace tonvik::fixture
