#pragma once

// The target row snapshots as last built, and what each was built from: a row stands, at its
// place and with its texts' storage, while its read and the panel's additions to it stand.

#include "model/VoteHistogramMap.h"
#include "panel/SuggestedRowEdit.h"
#include "rows/TargetRowSnapshot.h"
#include "run/ListenRunSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// What the row snapshots were built from besides the host and the list, whose reads the read
// cache's revision stands for.
struct AdjustTargetRowsSource {
    std::uint64_t readsRevision = 0;
    std::uint64_t presentationRevision = 0;
    bool newWorkAvailable = false;
    std::optional<VoteHistogramMap> outcomeSites; // none while they are not shown
    std::optional<std::vector<ListenRunPreviewTargetSnapshot>> livePreview;
    SuggestedRowEdits suggestedEdits;
};

// What one shown row was made from: its read and the panel's additions to it.
struct AdjustTargetRowSource {
    std::uint64_t revision = 0;     // the rows' revision when it was built
    std::uint64_t readRevision = 0; // the read cache's row revision
    // The presentation's revision when `expanded` and `frontmostPill` were last known to be
    // its own: while it stands, so do they.
    std::uint64_t presentationRevision = 0;
    bool expanded = false;
    std::optional<std::string> frontmostPill; // as the presentation remembers it
    bool newWorkAvailable = false;
    bool outcomeSitesShown = false;
    std::optional<std::vector<TargetRowOutcomeSite>> outcomeSites; // the row's own
    bool suggestionPending = false; // a pending suggestion was offered: made again
    bool livePreview = false;
    std::optional<PreviewValueSource> previewSource; // the row's live preview entry
};

struct AdjustTargetRowCache {
    std::vector<TargetRowSnapshot> rows;
    std::optional<AdjustTargetRowsSource> source;  // none: build at the next call
    std::vector<AdjustTargetRowSource> rowSources; // one per row
    // Moves whenever the rows answered may differ from the last.
    std::uint64_t revision = 0;
};

} // namespace tonvik
