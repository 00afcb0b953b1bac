/*
 * Checks the texts that tell targets and their values apart: a title with fallbacks, a context
 * line made from the track's name and the control's detail, and suffixes for value labels that
 * read the same but stand for different values. The title depends on the captured target alone,
 * while the context line also takes the host's current track name. The suffixes are written in
 * place through pointers, and are checked both against spelled-out results and against a pairwise
 * comparison on generated values.
 */
#include "rows/TargetRowLabels.h"

#include "model/TargetIdentity.h"
#include "tests/rows/RowFixtures.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeHostAdapter;
using fixture::labelled;

// The fx kinds are tested first, so the >= has only to part send kinds from track kinds. It relies
// on the enum's order: track kinds before sendVolume, send kinds from there on. A kind added in
// another place could get the wrong sort of identity.
CapturedTarget named(TargetKind kind, std::string controlName, std::string stableId = "") {
    CapturedTarget target;
    target.identity = kind == TargetKind::fxParameter || kind == TargetKind::fxWet
                          ? fixture::fxIdentity(kind, "T", "F", 0, 3)
                      : kind >= TargetKind::sendVolume ? fixture::sendIdentity(kind, "T", "D", 0)
                                                       : fixture::trackIdentity(kind, "T");
    target.controlName = std::move(controlName);
    target.stableId = std::move(stableId);
    return target;
}

TEST(PrimaryLabel, NamesMixerControlsShortAndOthersByTheirControl) {
    const struct {
        CapturedTarget target;
        std::string title;
    } cases[] = {
        {named(TargetKind::trackVolume, "Track volume"), "Volume"},
        {named(TargetKind::sendVolume, "Send volume"), "Volume"},
        {named(TargetKind::trackPan, "Track pan"), "Pan"},
        {named(TargetKind::sendPan, "Send pan"), "Pan"},
        {named(TargetKind::trackPhaseInvert, "Track phase invert"), "Phase invert"},
        {named(TargetKind::sendPhaseInvert, "Send phase invert"), "Phase invert"},
        // The short title needs the kind's own control name, exactly.
        {named(TargetKind::trackVolume, "Fader"), "Fader"},
        {named(TargetKind::trackVolume, "Send volume"), "Send volume"},
        {named(TargetKind::trackVolume, "track volume"), "track volume"},
        {named(TargetKind::fxParameter, "Track volume"), "Track volume"},
        {named(TargetKind::fxParameter, "Cutoff"), "Cutoff"},
        {named(TargetKind::fxParameter, "", "stored id"), "stored id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(primaryLabel(c.target), c.title);
    }
    // With neither a control name nor a stored id, the last resort is the id derived from the
    // identity, so the title is not left blank.
    const CapturedTarget unnamed = named(TargetKind::trackPan, "");
    EXPECT_EQ(primaryLabel(unnamed), stableTargetId(unnamed.identity));
}

TEST(SecondaryLabel, JoinsTheTracksCurrentNameWithTheContext) {
    const struct {
        const char* hostTrackName; // nullptr: the host does not know the track
        const char* storedTrackName;
        TargetKind kind;
        const char* controlName;
        const char* controlDetail;
        const char* label;
    } cases[] = {
        {"Drums", "Old", TargetKind::sendVolume, "Send volume", "Send 1 / Bus",
         "Drums / Send 1 / Bus"},
        {"Drums", "", TargetKind::fxParameter, "Cutoff", "EQ / Cutoff", "Drums / EQ"},
        {"Drums", "", TargetKind::fxParameter, "", "EQ / Cutoff", "Drums / EQ / Cutoff"},
        {"Drums", "", TargetKind::fxParameter, "Cutoff", "EQ/ Cutoff", "Drums / EQ/ Cutoff"},
        {"Drums", "", TargetKind::fxParameter, "Cutoff", " / Cutoff", "Drums"},
        {"Drums", "", TargetKind::trackVolume, "Track volume", "Track volume", "Drums"},
        {nullptr, "Stored", TargetKind::fxParameter, "Cutoff", "EQ / Cutoff", "Stored / EQ"},
        {nullptr, "", TargetKind::fxParameter, "Cutoff", "EQ / Cutoff", "EQ"},
        {nullptr, "", TargetKind::trackPan, "Track pan", "Track pan", ""},
    };
    // The detail loses a trailing " / " plus control name: "EQ / Cutoff" becomes "EQ", while "EQ/
    // Cutoff" lacks the exact separator and stays whole. A detail that is just the control name
    // adds nothing. A part that ends up empty brings no separator, so " / Cutoff" leaves plain
    // "Drums".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeHostAdapter host;
        // The id has to be the T that named() puts into the identity, or the host would not find
        // the track. Without a host name the stored one is used.
        if (c.hostTrackName) {
            host.addTrack("T", c.hostTrackName);
        }
        CapturedTarget target = named(c.kind, c.controlName);
        target.trackName = c.storedTrackName;
        target.controlDetail = c.controlDetail;
        EXPECT_EQ(secondaryLabel(target, host.currentTrackName(target.identity)), c.label);
    }
}

TEST(DisambiguateCollidingValueLabels, AppendsWhatTellsEqualLabelsApart) {
    const struct {
        const char* name;
        std::vector<ResolvedTargetValue> values;
        std::vector<std::string> labels;
    } cases[] = {
        {"stepped values",
         {labelled(0.2, "Bright", 1), labelled(0.4, "Bright", 2)},
         {"Bright (step 1)", "Bright (step 2)"}},
        {"unstepped values",
         {labelled(0.25, "x"), labelled(0.5, "x")},
         {"x (0.25 normalized)", "x (0.5 normalized)"}},
        {"ten significant digits",
         {labelled(1.0 / 3.0, "x"), labelled(0.123456789012, "x"), labelled(1e-12, "x")},
         {"x (0.3333333333 normalized)", "x (0.123456789 normalized)", "x (1e-12 normalized)"}},
        {"a pill and the current value it matches",
         {labelled(0.5, "x"), labelled(0.9, "y"), labelled(0.5, "x")},
         {"x", "y", "x"}},
        {"the same step at other coordinates",
         {labelled(0.2, "x", 4), labelled(0.3, "x", 4)},
         {"x", "x"}},
        {"one stepped, one not",
         {labelled(0.2, "x", 4), labelled(0.3, "x")},
         {"x (step 4)", "x (0.3 normalized)"}},
        {"empty labels", {labelled(0.2, "", 3), labelled(0.3, "", -2)}, {"step 3", "step -2"}},
        {"three equal labels judged on the originals",
         {labelled(0.1, "x"), labelled(0.1, "x"), labelled(0.3, "x")},
         {"x (0.1 normalized)", "x (0.1 normalized)", "x (0.3 normalized)"}},
    };
    // Labels collide when the texts are equal but the values are not. Equal steps count as one
    // value even at 0.2 and 0.3, and so do equal coordinates without a step. In the last case the
    // two values at 0.1 match each other, yet both differ from 0.3, so all three are marked;
    // judged by labels already rewritten, the third would find no partner.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ResolvedTargetValue> values = c.values;
        std::vector<ResolvedTargetValue*> pointers;
        // Taken by reference so that the pointers reach the vector's own elements; the vector must
        // not grow while they are in use.
        for (ResolvedTargetValue& value : values) {
            pointers.push_back(&value);
        }
        disambiguateCollidingValueLabels(pointers);
        std::vector<std::string> labels;
        for (const ResolvedTargetValue& value : values) {
            labels.push_back(value.label);
        }
        EXPECT_EQ(labels, c.labels);
    }
}

// Against the pairwise statement of the rule, over many values that share few labels, steps
// and coordinates, the odd ones (-0, infinite, not a number) among them.
TEST(DisambiguateCollidingValueLabels, MarksWhatComparingEveryPairMarks) {
    const double coordinates[] = {0.0,
                                  -0.0,
                                  0.25,
                                  0.5,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // The engine's raw output is reduced with %, not passed through a distribution, so this seed
    // gives the same values with every standard library.
    std::mt19937 random(46);
    for (int round = 0; round < 200; ++round) {
        std::vector<ResolvedTargetValue> values;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            ResolvedTargetValue value;
            value.normalizedCoordinate = coordinates[random() % std::size(coordinates)];
            if (random() % 2 == 0) {
                value.stepIdentity = static_cast<std::int64_t>(random() % 3);
            }
            value.label = std::string(1, static_cast<char>('a' + random() % 2));
            values.push_back(value);
        }
        // The expected marks come from the untouched values, compared with tolerance 0.0. A mark
        // once set stays, as one differing partner is enough.
        std::vector<bool> colliding(values.size(), false);
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (std::size_t j = 0; j < values.size(); ++j) {
                colliding[i] =
                    colliding[i] || (i != j && values[i].label == values[j].label &&
                                     !hostResolvedTargetValuesEqual(values[i], values[j], 0.0));
            }
        }
        // A copy, because the check below still needs the original labels.
        std::vector<ResolvedTargetValue> marked = values;
        std::vector<ResolvedTargetValue*> pointers;
        for (ResolvedTargetValue& value : marked) {
            pointers.push_back(&value);
        }
        disambiguateCollidingValueLabels(pointers);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Tests both directions: a colliding label must change, and any other must stay
            // exactly as it was. The wording of the suffix is left to the test above.
            EXPECT_EQ(marked[i].label != values[i].label, colliding[i]) << round << " " << i;
        }
    }
}

} // namespace
} // namespace tonvik
