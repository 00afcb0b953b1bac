/*
 * Checks the tree of controls that the adapter offers for the active project, with each leaf
 * flattened to a readable path so that whole lists can be compared. The fixture supplies three
 * named tracks, and the tests add sends, FX and a role mark to see what is listed, in which order
 * and under which identity. The later tests disturb the walk itself: they take away one REAPER
 * function at a time, or switch or close the tab after a chosen call, and compare the result with
 * an undisturbed walk.
 */
#include "ReaperScene.h"

#include "reaper/audition/ReaperAuditionTrack.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tonvik::test {
namespace {

class ReaperTargetBrowserTest : public ReaperScene {
  protected:
    // Member initialisers run after the base scene is built, so the host and project already exist
    // and the tracks are there before a test body starts.
    MediaTrack* guitar = host.addTrack(project, "Guitar");
    MediaTrack* verb = host.addTrack(project, "Verb bus");
    MediaTrack* delay = host.addTrack(project, "Delay bus");

    // Each leaf as "ancestor labels > control detail", in order.
    std::vector<std::string> paths(const ProjectTargetBrowserTopology& topology) const {
        std::vector<std::string> result;
        for (const ProjectTargetBrowserLeaf& leaf : topology.leaves) {
            std::string path;
            for (const ProjectTargetBrowserAncestor& ancestor : leaf.ancestors) {
                path += ancestor.label + " > ";
            }
            result.push_back(path + leaf.target.controlDetail);
        }
        return result;
    }
    // Runs a fresh walk and keeps the leaves whose outermost ancestor is the given track. The
    // match is on the track's GUID and not its label, so tracks of the same name would not be
    // mixed up.
    std::vector<std::string> pathsOf(MediaTrack* track) {
        const std::string id = "browser:track:" + host.trackGuidText(track);
        std::vector<std::string> result;
        const ProjectTargetBrowserTopology topology = adapter->enumerateProjectTargetBrowser();
        for (std::size_t i = 0; i < topology.leaves.size(); ++i) {
            if (topology.leaves[i].ancestors.front().id == id) {
                // The path list has one entry per leaf in the same order, so the leaf's index also
                // finds its path.
                result.push_back(paths(topology)[i]);
            }
        }
        return result;
    }
};

TEST_F(ReaperTargetBrowserTest, TracksOfferTheirControlsAndTheSendsThatCanBeAddressed) {
    // Two sends from one track to the same bus share both GUIDs in their address, and neither of
    // them is offered below. The single send to the delay bus is.
    host.addSend(guitar, verb);
    host.addSend(guitar, verb);
    const int toDelay = host.addSend(guitar, delay);
    MediaTrack* audition = host.addTrack(project, "Audition B");
    // The role mark makes this an audition track. It must yield no leaves of its own, and the send
    // that leads to it must be missing from the guitar's list too.
    audition->strings[kAuditionRoleKey] = "B";
    host.addSend(guitar, audition);

    EXPECT_EQ(pathsOf(guitar), (std::vector<std::string>{
                                   "Guitar > Track controls > Track volume",
                                   "Guitar > Track controls > Track pan",
                                   "Guitar > Track controls > Track phase invert",
                                   "Guitar > Sends > Delay bus > Send volume",
                                   "Guitar > Sends > Delay bus > Send pan",
                                   "Guitar > Sends > Delay bus > Send phase invert",
                               }));
    EXPECT_TRUE(pathsOf(audition).empty());

    const ProjectTargetBrowserTopology topology = adapter->enumerateProjectTargetBrowser();
    const auto sendLeaf = std::find_if(topology.leaves.begin(), topology.leaves.end(),
                                       [](const ProjectTargetBrowserLeaf& leaf) {
                                           // The first match is enough, since the delay bus send
                                           // is the only one offered in the project.
                                           return leaf.target.identity.kind == TargetKind::sendPan;
                                       });
    ASSERT_NE(sendLeaf, topology.leaves.end());
    const std::string track = "browser:track:" + host.trackGuidText(guitar);
    EXPECT_EQ(sendLeaf->ancestors,
              (std::vector<ProjectTargetBrowserAncestor>{
                  {track, "Guitar", 0},
                  {track + ":sends", "Sends", 2},
                  {track + ":send:" + host.trackGuidText(delay), "Delay bus", 3}}));
    const CapturedTarget& target = sendLeaf->target;
    // The address keeps the send's real index on the track, which also counts the two sends to the
    // other bus that are not listed. A position within the offered list would point at the wrong
    // send.
    EXPECT_EQ(target.identity.send,
              (SendAddress{{host.trackGuidText(guitar), host.trackGuidText(delay), toDelay}}));
    EXPECT_EQ(target.stableId, stableTargetId(target.identity));
    EXPECT_EQ(target.trackName, "Guitar");
    EXPECT_EQ(target.controlName, "Send pan");
    EXPECT_TRUE(target.participates);
    EXPECT_FALSE(target.hidden);
    EXPECT_FALSE(target.searchSetup);

    // A control that answers no number is not offered.
    guitar->info["D_PAN"] = std::nan("");
    // The pan drops out alone, leaving five of the six leaves listed before. One unreadable
    // control does not take its neighbours along.
    EXPECT_EQ(pathsOf(guitar).size(), 5u);
}

TEST_F(ReaperTargetBrowserTest, FxOfferTheirWetAndNamedParametersAfterEveryTrackControl) {
    // The second parameter has no name and must not show up in the list below, while the named one
    // beside it does.
    const int eq =
        host.addFx(guitar, "ReaEQ", {{"Gain", "gain", 0.5}, {"", "unnamed", 0.5}}, "reaeq");
    // This gain stage has a named parameter as well, yet none of its controls may be listed, not
    // even its wet or bypass.
    host.addFx(guitar, "JS: Loudness stage", {{"Gain", "gain", 0.5}},
               "Effects/Tonvik_Norm_Gain_Static.jsfx", "JS");
    standin::Parameter low{"Low", "low", 0.2};
    low.section = "Filters";
    standin::Parameter high{"High", "high", 0.8};
    high.section = "Filters";
    const int synth = host.addFx(delay, "", {low, high, {"Volume", "vol", 0.7}}, "vst3:synth");
    // With both the instance name and the plug-in name empty, the FX node is labelled "FX"
    // instead. The control detail still starts with the empty name, hence the bare slash in the
    // expected paths.
    delay->fx[static_cast<std::size_t>(synth)].pluginName.clear();

    const ProjectTargetBrowserTopology topology = adapter->enumerateProjectTargetBrowser();
    std::vector<std::string> fxPaths;
    bool fxPart = false;
    for (std::size_t i = 0; i < topology.leaves.size(); ++i) {
        const TargetKind kind = topology.leaves[i].target.identity.kind;
        const bool fxLeaf = kind == TargetKind::fxParameter || kind == TargetKind::fxWet;
        // The flag stays set from the first FX leaf on, so a track or send leaf that comes later
        // fails here. This holds across tracks: the delay bus controls come before the guitar's
        // FX.
        EXPECT_TRUE(fxLeaf || !fxPart) << "a track leaf after the FX leaves";
        fxPart = fxPart || fxLeaf;
        if (fxLeaf) {
            fxPaths.push_back(paths(topology)[i]);
        }
    }
    // REAPER's bypass is a parameter like any other; the delta solo is not offered.
    EXPECT_EQ(fxPaths, (std::vector<std::string>{
                           "Guitar > ReaEQ > ReaEQ / Wet",
                           "Guitar > ReaEQ > ReaEQ / Gain",
                           "Guitar > ReaEQ > ReaEQ / Bypass",
                           "Delay bus > FX >  / Wet",
                           "Delay bus > FX > Filters >  / Low",
                           "Delay bus > FX > Filters >  / High",
                           "Delay bus > FX >  / Volume",
                           "Delay bus > FX >  / Bypass",
                       }));

    const auto gain = std::find_if(topology.leaves.begin(), topology.leaves.end(),
                                   [](const ProjectTargetBrowserLeaf& leaf) {
                                       return leaf.target.controlDetail == "ReaEQ / Gain";
                                   });
    ASSERT_NE(gain, topology.leaves.end());
    // The address names the FX by GUID as well as by slot, followed by the parameter index.
    EXPECT_EQ(
        gain->target.identity.fxParameter,
        (FxParameterAddress{host.trackGuidText(guitar), host.fxGuidText(guitar, eq), eq, 0, 0}));
    const std::string fxId =
        "browser:track:" + host.trackGuidText(guitar) + ":fx:" + host.fxGuidText(guitar, eq);
    EXPECT_EQ(gain->ancestors.back(), (ProjectTargetBrowserAncestor{fxId, "ReaEQ", 4}));
    EXPECT_EQ(gain->target.controlName, "Gain");

    // Without section names there are no group nodes; without parameter values no FX leaves.
    host.removeFunction("TrackFX_GetParamSectionName");
    // Low has moved up from the Filters group to sit directly under its FX.
    const std::vector<std::string> ungrouped = pathsOf(delay);
    EXPECT_NE(std::find(ungrouped.begin(), ungrouped.end(), "Delay bus > FX >  / Low"),
              ungrouped.end());
    host.removeFunction("TrackFX_GetParamNormalized");
    // What remains are the track's own volume, pan and phase invert. Wet and bypass go as well,
    // since they are read as parameters.
    EXPECT_EQ(pathsOf(delay).size(), 3u);
}

TEST_F(ReaperTargetBrowserTest, AnUnnamedMasterIsMasterAndTheRevisionFollowsTheProject) {
    host.addFx(project->master, "Limiter", {{"Ceiling", "ceiling", 0.9}}, "limiter");
    host.failCall("GetTrackName"); // the master's name, read first
    const std::vector<std::string> all = paths(adapter->enumerateProjectTargetBrowser());
    // The failed name read gives the label "Master", and the master's controls come before those
    // of the other tracks.
    EXPECT_EQ(all.front(), "Master > Track controls > Track volume");
    EXPECT_NE(std::find(all.begin(), all.end(), "Master > Limiter > Limiter / Ceiling"), all.end());

    // The revision is a value to compare, not to interpret: a rename has to change it. Without the
    // change count there is no revision at all, rather than a fixed one that would look like a
    // quiet project.
    const auto revision = adapter->projectTargetBrowserRevision();
    ASSERT_TRUE(revision);
    host.renameTrack(guitar, "Lead");
    EXPECT_NE(adapter->projectTargetBrowserRevision(), revision);
    host.removeFunction("GetProjectStateChangeCount");
    EXPECT_EQ(adapter->projectTargetBrowserRevision(), std::nullopt);

    host.removeFunction("GetMasterTrack");
    // Both the change count and the master lookup are gone by now, and the answer is an empty
    // list.
    EXPECT_TRUE(adapter->enumerateProjectTargetBrowser().leaves.empty());
}

// Whatever REAPER lacks, the walk shrinks and never calls through a null pointer (the
// sanitizers would stop the test).
TEST_F(ReaperTargetBrowserTest, MissingFunctionsShrinkTheContent) {
    host.addSend(guitar, verb);
    host.addFx(guitar, "ReaEQ", {{"Gain", "gain", 0.5}}, "reaeq");
    // The log position taken before the walk limits the set to functions that this walk really
    // calls, so the loop follows the adapter without a list kept by hand.
    const std::size_t start = host.callLog().size();
    const std::size_t all = adapter->enumerateProjectTargetBrowser().leaves.size();
    const std::set<std::string> called(host.callLog().begin() + static_cast<std::ptrdiff_t>(start),
                                       host.callLog().end());
    for (const std::string& function : called) {
        // The pointer is kept so that the function can be put back at the end of the round. Each
        // round then lacks exactly one function.
        void* served = host.function(function);
        host.removeFunction(function);
        // The count has only an upper bound, because what drops out depends on the function. The
        // one allowed extra leaf is the delta solo, which cannot be recognised and left out
        // without idents.
        const std::size_t leaves = adapter->enumerateProjectTargetBrowser().leaves.size();
        // Without idents, Wet and the delta solo are told apart from no other parameter.
        EXPECT_LE(leaves, function == "TrackFX_GetParamFromIdent" ? all + 1 : all) << function;
        host.restoreFunction(function, served);
    }
}

// A tab switched away from or closed right after any REAPER call of the walk: the answer is
// the walked tab's whole list or nothing, never one with the other tab's tracks, and no
// pointer of the closed tab reaches REAPER.
TEST_F(ReaperTargetBrowserTest, AMoveAfterAnyCallAnswersTheWholeListOrNothing) {
    host.addSend(guitar, verb);
    host.addFx(guitar, "ReaEQ", {{"Gain", "gain", 0.5}, {"Q", "q", 0.3}}, "reaeq");
    host.addFx(project->master, "Limiter", {{"Ceiling", "ceiling", 0.9}}, "limiter");
    const standin::ProjectFile file = host.saveProject(project);
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    // The second tab has a track and an FX of its own, so an answer that mixed the tabs would show
    // paths that the whole list does not have.
    host.addFx(host.addTrack(other, "Bass"), "Amp", {{"Drive", "drive", 0.5}}, "amp");
    host.selectProject(project);
    const std::size_t start = host.callLog().size();
    // This undisturbed walk serves twice: its paths are the complete answer, and its calls give
    // the number of points at which a move is tried.
    const ProjectTargetBrowserTopology whole = adapter->enumerateProjectTargetBrowser();
    const std::vector<std::string> calls(
        host.callLog().begin() + static_cast<std::ptrdiff_t>(start), host.callLog().end());
    ASSERT_GT(whole.leaves.size(), 10u);
    for (const bool close : {false, true}) {
        for (std::size_t nth = 1; nth <= calls.size(); ++nth) {
            // A tab moves while REAPER runs a call that does something, never right after the
            // guard's own read of the active tab.
            if (calls[nth - 1] == "EnumProjects") {
                continue;
            }
            SCOPED_TRACE((close ? "closed after call " : "switched after call ") +
                         std::to_string(nth));
            // Each round opens the saved file in a new tab, because the round before closed its
            // own. Answers are compared by path, which uses labels only.
            ReaProject* tab = host.openProject(file);
            host.selectProject(tab);
            // The empty name stands for any function, so the callback runs after the nth call
            // counted from here. It holds the tab by value and the rest by reference.
            host.afterCall("", static_cast<int>(nth), [&, tab] {
                if (close) {
                    host.closeProject(tab);
                }
                host.selectProject(other);
            });
            const ProjectTargetBrowserTopology answer = adapter->enumerateProjectTargetBrowser();
            // Cleared before the checks, so that a callback that is still waiting cannot fire
            // during the next round's setup.
            host.clearCallFaults();
            EXPECT_TRUE(answer.leaves.empty() || paths(answer) == paths(whole))
                << paths(answer).size() << " leaves";
            EXPECT_EQ(host.closedProjectUses(), 0);
            EXPECT_EQ(host.deletedTrackUses(), 0);
            // In the closing rounds the callback has already closed the tab, so only the switching
            // rounds close it here.
            if (!close) {
                host.closeProject(tab);
            }
        }
    }
}

} // namespace
} // namespace tonvik::test
