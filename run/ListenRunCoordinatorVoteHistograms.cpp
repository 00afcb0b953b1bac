/*
 * Keeps a project's vote histograms in step with the run's votes. takeVoteHistogramBase copies
 * what was stored as the base, runVoteHistograms turns the run's tally into sites per target, and
 * storeVoteHistograms folds those onto the base and saves the result. The cache holds the latest
 * histograms for one project and is loaded again when the project identity changes. A base must
 * have been taken for the same project before a store can go through.
 */
#include "run/ListenRunCoordinator.h"
#include "run/VoteHistogramFold.h"

#include "model/VoteHistogramText.h"

#include <cmath>
#include <utility>

namespace tonvik {

namespace {

bool holdsWinner(const std::vector<TargetRowOutcomeSite>& sites) {
    for (const TargetRowOutcomeSite& site : sites) {
        if (site.winner) {
            return true;
        }
    }
    return false;
}

// Compares colour by colour, not by total: 5, 1, 0 is not at least 2, 2, 0, because amber fell.
bool countsAtLeast(const TargetRowOutcomeSite& site, const TargetRowOutcomeSite& than) {
    return site.green >= than.green && site.amber >= than.amber && site.red >= than.red;
}

// A winner stored earlier in the run stays while the run names none for the target and the
// counts at its site did not fall.
void keepStoredWinners(VoteHistogramMap& folded, const VoteHistogramMap& runHistograms,
                       const VoteHistogramMap& cache) {
    for (auto& [targetId, sites] : folded) {
        const auto cached = cache.find(targetId);
        const auto own = runHistograms.find(targetId);
        // A winner named by the run for this target rules out the stored ones, even at other
        // positions; otherwise the target could show an old winner beside the new.
        if (cached == cache.end() || (own != runHistograms.end() && holdsWinner(own->second))) {
            continue;
        }
        for (const TargetRowOutcomeSite& stored : cached->second) {
            if (!stored.winner) {
                continue;
            }
            for (TargetRowOutcomeSite& site : sites) {
                // Positions must match exactly. A winner stored at 0.5 with two green votes
                // carries over to a site at 0.5 with three, but not to one with a single green
                // vote.
                if (site.position == stored.position && countsAtLeast(site, stored)) {
                    site.winner = stored.winner;
                }
            }
        }
    }
}

} // namespace

const VoteHistogramMap& ListenRunCoordinator::adjustVoteHistograms() {
    // The function returns a reference, so the empty answer has to outlive the call.
    static const VoteHistogramMap kNone;
    const Operation operation(adapter_);
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (!operation.current() || (source && *source != operation.projectIdentity())) {
        return kNone;
    }
    if (voteHistogramCacheProject_ == operation.projectIdentity()) {
        return voteHistogramCache_;
    }
    // Loaded into a local first: if the operation ends during either host call, the old cache and
    // its project stay as they were.
    VoteHistogramMap loaded = adapter_.loadVoteHistograms();
    if (!operation.current()) {
        return kNone;
    }
    // A damaged text reads as none; only its own text tells it from none stored.
    bool unreadable = false;
    if (loaded.empty()) {
        const std::optional<std::string> text = adapter_.storedVoteHistogramsText();
        if (!operation.current()) {
            return kNone;
        }
        unreadable = text && !voteHistogramsTextReadable(*text);
    }
    voteHistogramCache_ = std::move(loaded);
    voteHistogramCacheProject_ = operation.projectIdentity();
    voteHistogramSaveFailed_ = false;
    // Remembered with the cache because storeVoteHistograms refuses to write while it is set.
    voteHistogramTextUnreadable_ = unreadable;
    return voteHistogramCache_;
}

void ListenRunCoordinator::takeVoteHistogramBase() {
    const Operation operation(adapter_);
    const VoteHistogramMap& stored = adjustVoteHistograms();
    // An empty map alone does not tell an interrupted load from a project with nothing stored, so
    // the project is compared too. On failure the base project is reset, which makes later stores
    // return without writing.
    if (operation.current() && voteHistogramCacheProject_ == operation.projectIdentity()) {
        // A copy, since stores replace the cache while the base must stay as it was when taken.
        voteHistogramBase_ = stored;
        voteHistogramBaseProject_ = voteHistogramCacheProject_;
    } else {
        voteHistogramBase_.clear();
        voteHistogramBaseProject_.reset();
    }
}

VoteHistogramMap ListenRunCoordinator::runVoteHistograms() const {
    const PreparedListenRun& run = committed_.run;
    const CandidateRecord* winner = recordAt(run.tournamentWinnerCandidateIndex());
    // Without a tournament winner, a run completed with a single contender takes its selected
    // candidate as the winner; other runs name none.
    if (!winner && run.completionRoute() == ListenRunCompletionRoute::singleContender) {
        winner = recordAt(selectedCandidateIndex());
    }
    VoteHistogramMap histograms;
    // The tally's bins themselves: the snapshot's pieces are not needed here.
    const VoteHistogramTally& tally = feedbackHistograms().tally;
    const std::vector<std::string>& targetIds = tally.targetIds();
    for (std::size_t k = 0; k < targetIds.size(); ++k) {
        const std::string& targetId = targetIds[k];
        const CandidateTargetValue* won =
            winner ? findCandidateTargetValue(winner->values, targetId) : nullptr;
        // An unconfirmed value marks no winning site, but a sampled one still can.
        if (won && won->status == CandidateTargetValueStatus::unconfirmed) {
            won = nullptr;
        }
        // The target's entry, made at its first bin on the axis.
        std::vector<TargetRowOutcomeSite>* sites = nullptr;
        const std::vector<VoteHistogramBin>& bins = tally.histogram(k);
        for (const VoteHistogramBin& bin : bins) {
            const double position = bin.value.normalizedCoordinate;
            // The finite test is needed because NaN would pass both range comparisons.
            if (!std::isfinite(position) || position < 0.0 || position > 1.0) {
                continue;
            }
            if (!sites) {
                sites = &histograms[targetId];
                sites->reserve(bins.size());
            }
            // Neighbouring bins at the same position share a site: bins at 0.25, 0.25 and 0.5 with
            // one, two and four green votes give two sites, with three and four. Just the last
            // site is compared, so equal positions must follow one another to merge.
            if (sites->empty() || sites->back().position != position) {
                sites->push_back({position, 0, 0, 0, std::nullopt});
            }
            TargetRowOutcomeSite& site = sites->back();
            site.green += bin.green;
            site.amber += bin.amber;
            site.red += bin.red;
            // Values are compared within a tolerance, and the site keeps the winner's own value,
            // not the bin's.
            if (won && hostResolvedTargetValuesEqual(won->value, bin.value, kRoundingTolerance)) {
                site.winner = won->value.value;
            }
        }
    }
    return histograms;
}

void ListenRunCoordinator::storeVoteHistograms(const VoteHistogramMap& runHistograms) {
    const Operation operation(adapter_);
    // Called for its effect: it brings the cache, its project and the unreadable flag up to date
    // for the checks below.
    adjustVoteHistograms();
    if (!operation.current()) {
        return;
    }
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    // Without the stored histograms the run began from, or over a text that cannot be read, a
    // store could only erase them.
    if (voteHistogramTextUnreadable_ || voteHistogramCacheProject_ != operation.projectIdentity() ||
        (source && *source != *voteHistogramCacheProject_) ||
        voteHistogramBaseProject_ != voteHistogramCacheProject_) {
        return;
    }
    // Folded onto the base, not the cache, which may already hold this run's votes from an earlier
    // store and would take them in again.
    VoteHistogramMap folded = foldVoteHistograms(voteHistogramBase_, runHistograms);
    keepStoredWinners(folded, runHistograms, voteHistogramCache_);
    // Equal histograms are not written twice, unless the last save failed; then the same content
    // is tried again.
    if (!voteHistogramSaveFailed_ && folded == voteHistogramCache_) {
        return;
    }
    // The cache takes the new histograms before the save, so they remain in use here even when the
    // host fails to store them.
    voteHistogramCache_ = std::move(folded);
    const bool saved = adapter_.saveVoteHistograms(voteHistogramCache_);
    if (operation.current()) {
        voteHistogramSaveFailed_ = !saved;
    }
}

} // namespace tonvik
