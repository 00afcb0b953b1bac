/*
 * Builds a laid-out rows view without a real view: the constructor stores the mode's pills and any
 * votes, opens the panel and lays out a first frame. Tests then change the panel, state or width
 * and call refresh() before reading geometry through the lookups, whose references should be
 * fetched anew after each refresh.
 */
#pragma once

// The rows view's plain state over the real panel on the fake host: Gain searched
// continuously and Mode over three pills (PanelScene), laid out as the view lays them out.

#include "mac/logic/TargetRowsGestureController.h"
#include "mac/logic/TargetRowsLayoutPass.h"
#include "model/VoteHistogramText.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <string>

namespace tonvik::mac::test {

struct TargetRowsScene : fixture::PanelScene {
    TargetRowsViewState state;
    // Read only by refresh(); a width of 100 still gives rows 240 wide.
    double width = 800;

    explicit TargetRowsScene(bool withVotes = false) {
        storeDiscreteMode();
        if (withVotes) {
            // One bin per row, stored before open() so that the first frame is laid out with the
            // votes in place.
            VoteHistogramMap sites;
            sites[gainId()] = {{0.25, 2, 1, 0, std::nullopt}};
            sites[modeId()] = {{0.9, 3, 0, 0, std::nullopt}};
            host.activeProject().storedHistogramsText = serializeVoteHistograms(sites);
        }
        open();
        refresh();
    }

    TargetRowsGestureController controller() { return {*panel, state}; }

    // The pass also updates state itself, dropping or moving a hover or focus whose pill has gone.
    void refresh() {
        adoptTargetRowsFrame(
            state, layoutTargetRowsPass(*panel, state, panel->adjustTargetRowSnapshots(), width));
        // Must directly follow the layout, so that the revisions noted belong to the snapshots
        // just adopted.
        notePanelTargetRowRevisions(state, *panel);
    }

    const TargetRowGeometry& row(const std::string& id) const {
        for (const TargetRowGeometry& geometry : state.rows) {
            if (geometry.stableId == id) {
                return geometry;
            }
        }
        // Non-fatal, so the test runs on; the static empty row keeps the returned reference valid.
        ADD_FAILURE() << "no row " << id;
        static const TargetRowGeometry none;
        return none;
    }
    const DiscreteTargetPillGeometry& pill(const std::string& pillId) const {
        const DiscreteTargetPillGeometry* found =
            discreteTargetPill(*row(modeId()).discrete, pillId);
        EXPECT_TRUE(found) << pillId;
        static const DiscreteTargetPillGeometry none;
        return found ? *found : none;
    }
    const TargetRowSnapshot& snapshot(const std::string& id) const {
        return *snapshotWithStableId(state, id);
    }

    static TargetRowPoint centre(const TargetRowRect& r) {
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    static TargetRowPoint moved(TargetRowPoint p, double dx, double dy) {
        return {p.x + dx, p.y + dy};
    }
};

} // namespace tonvik::mac::test
