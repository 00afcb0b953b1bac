/*
 * Checks how the host adapter places a target on the search axis and reads it back. A test builds
 * a target identity for a plug-in parameter or a mixer control, asks the adapter to resolve a
 * value, a coordinate from 0 to 1 or a distance coordinate, and compares the value, step number,
 * coordinates and label that come back. The fixture sets up one track with one send to a bus in
 * the simulated host, and parameter shapes are given to that host first, because the identity
 * carries addresses and not the shape.
 */
#include "ReaperScene.h"

#include <cmath>
#include <limits>

namespace tonvik::test {
namespace {

// A resolved value as the step tests see it.
struct Resolved {
    double value;
    // Empty when the value lies on no numbered step, which differs from step 0, the lowest one.
    std::optional<std::int64_t> step;
};

// Drops coordinates and label, so that a whole list can be compared with short pairs of value and
// step number.
std::vector<Resolved> brief(const std::vector<ResolvedTargetValue>& values) {
    std::vector<Resolved> result;
    for (const ResolvedTargetValue& value : values) {
        result.push_back({value.value, value.stepIdentity});
    }
    return result;
}

class ReaperSearchMappingTest : public ReaperScene {
  protected:
    // The three members are initialised in the order they are declared; the send needs both
    // tracks, so it has to stay last.
    MediaTrack* synth = host.addTrack(project, "Synth");
    MediaTrack* bus = host.addTrack(project, "Bus");
    int send = host.addSend(synth, bus);

    // Adds a new plug-in to the synth track on each call, so several targets in one test have
    // their own FX index and GUID and do not share a shape.
    TargetIdentity parameter(const standin::Parameter& shape, std::string type = "VST") {
        const int fx = host.addFx(synth, "Plug-in", {shape}, {}, std::move(type));
        TargetIdentity identity;
        identity.kind = TargetKind::fxParameter;
        identity.fxParameter =
            FxParameterAddress{host.trackGuidText(synth), host.fxGuidText(synth, fx), fx, 0, 0};
        return identity;
    }
    static standin::Parameter stepped(double step) {
        standin::Parameter shape{"Mode", "mode", 0.0};
        shape.step = step;
        return shape;
    }
    TargetIdentity mixer(TargetKind kind) {
        TargetIdentity identity;
        identity.kind = kind;
        // The range test relies on the send kinds standing together in the enumeration. A track
        // kind placed between the two ends would be given a send address and no track GUID.
        if (kind >= TargetKind::sendVolume && kind <= TargetKind::sendPhaseInvert) {
            identity.send = SendAddress{{host.trackGuidText(synth), host.trackGuidText(bus), send}};
        } else {
            identity.trackGuid = host.trackGuidText(synth);
        }
        return identity;
    }
};

void expectResolved(const std::vector<Resolved>& actual, const std::vector<Resolved>& expected) {
    // An assertion in a helper leaves the helper and not the calling test. It is needed here
    // because the loop indexes both lists by the length of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_DOUBLE_EQ(actual[i].value, expected[i].value) << i;
        EXPECT_EQ(actual[i].step, expected[i].step) << i;
    }
}

TEST_F(ReaperSearchMappingTest, StepsAndTogglesGiveDiscreteValuesWithStepIdentities) {
    const TargetIdentity quarter = parameter(stepped(0.25));
    expectResolved(brief(adapter->reliableDiscreteTargetValues(quarter)),
                   {{0.0, 0}, {0.25, 1}, {0.5, 2}, {0.75, 3}, {1.0, 4}});
    // 0.3 / 0.25 is 1.2, so the nearest step is number 1 at 0.25. The label belongs to the snapped
    // value and not to the 0.3 that was asked for.
    const auto snapped = adapter->resolveTargetSearchValue(quarter, 0.3);
    ASSERT_TRUE(snapped);
    expectResolved({{snapped->value, snapped->stepIdentity}}, {{0.25, 1}});
    EXPECT_EQ(snapped->label, "250.0 Hz");
    EXPECT_FALSE(adapter->targetSearchCapabilities(quarter).continuousCapable);

    // A step of 0.0001 would make 10001 values from 0 to 1; the adapter answers with an empty list
    // instead.
    EXPECT_TRUE(adapter->reliableDiscreteTargetValues(parameter(stepped(0.0001))).empty());

    standin::Parameter toggleShape{"Enable", "enable", 0.0};
    toggleShape.toggle = true;
    const TargetIdentity toggle = parameter(toggleShape);
    expectResolved(brief(adapter->reliableDiscreteTargetValues(toggle)), {{0.0, 0}, {1.0, 1}});
    // Exactly one half still counts as off, and the toggle turns on just above it.
    EXPECT_EQ(adapter->resolveTargetSearchValue(toggle, 0.5)->value, 0.0);
    EXPECT_EQ(adapter->resolveTargetSearchValue(toggle, 0.50001)->value, 1.0);

    const TargetIdentity phase = mixer(TargetKind::sendPhaseInvert);
    expectResolved(brief(adapter->reliableDiscreteTargetValues(phase)), {{0.0, 0}, {1.0, 1}});
    EXPECT_FALSE(adapter->targetSearchCapabilities(phase).continuousCapable);
    // With neither a step nor a toggle there is nothing to list, and the parameter is searched as
    // a continuous one.
    const TargetIdentity continuous = parameter({"Gain", "gain", 0.5});
    EXPECT_TRUE(adapter->reliableDiscreteTargetValues(continuous).empty());
    EXPECT_TRUE(adapter->targetSearchCapabilities(continuous).continuousCapable);
}

// A plug-in's step is its own: one too small for a step number, or one that is no number at
// all, leaves the value as it is, without a step identity.
TEST_F(ReaperSearchMappingTest, StepsThatGiveNoStepNumberAreTakenAsAbsent) {
    // 0.3 / 1e-300 is about 3e299, far beyond a 64-bit step number. Infinity, NaN, a negative step
    // and zero give no usable grid either.
    for (const double step : {1e-300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), -0.25, 0.0}) {
        // The JS type matters: a VST value may be moved to a single-precision neighbour, and the
        // exact comparison with 0.3 would then fail.
        const TargetIdentity target = parameter(stepped(step), "JS");
        const auto resolved = adapter->resolveTargetSearchValue(target, 0.3);
        ASSERT_TRUE(resolved) << step;
        EXPECT_EQ(resolved->value, 0.3) << step;
        EXPECT_EQ(resolved->stepIdentity, std::nullopt) << step;
        EXPECT_TRUE(adapter->reliableDiscreteTargetValues(target).empty()) << step;
    }
}

TEST_F(ReaperSearchMappingTest, VolumesFollowTheFaderAndTheDecibelScale) {
    const TargetIdentity volume = mixer(TargetKind::trackVolume);
    // A gain of 0 has no finite decibel value, so its distance is pinned to -150, the low end of
    // the scale.
    const auto silence = adapter->resolveTargetSearchValue(volume, 0.0);
    ASSERT_TRUE(silence);
    EXPECT_EQ(silence->normalizedCoordinate, 0.0);
    EXPECT_EQ(silence->distanceCoordinate, -150.0);
    EXPECT_EQ(silence->label, "-inf");
    EXPECT_EQ(adapter->resolveTargetSearchDistanceCoordinate(volume, -150.0)->value, 0.0);
    // Just above the floor the usual formula applies again: -149.9 dB is a gain of about 3.2e-8
    // and not silence.
    const auto quiet = adapter->resolveTargetSearchDistanceCoordinate(volume, -149.9);
    ASSERT_TRUE(quiet);
    EXPECT_DOUBLE_EQ(quiet->value, std::pow(10.0, -149.9 / 20.0));
    // Distances beyond either end are refused and not clamped. 12.1 dB would be a gain of about
    // 4.03, above the largest gain of 4.
    EXPECT_FALSE(adapter->resolveTargetSearchDistanceCoordinate(volume, -150.1));
    EXPECT_FALSE(adapter->resolveTargetSearchDistanceCoordinate(volume, 12.1));

    // A value, unlike a distance, is clamped: 5.0 becomes 4.0, the top of the fader.
    const auto loud = adapter->resolveTargetSearchValue(volume, 5.0);
    ASSERT_TRUE(loud);
    EXPECT_EQ(loud->value, 4.0);
    EXPECT_EQ(loud->normalizedCoordinate, 1.0);

    // Coordinates map along REAPER's fader curve and back.
    for (const double coordinate : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        const auto resolved = adapter->resolveTargetSearchCoordinate(volume, coordinate);
        ASSERT_TRUE(resolved) << coordinate;
        EXPECT_NEAR(resolved->normalizedCoordinate, coordinate, 1e-12) << coordinate;
    }
    const auto unity = adapter->resolveTargetSearchValue(volume, 1.0);
    EXPECT_EQ(unity->distanceCoordinate, 0.0);
    // The simulated fader follows the fourth root of gain over 4: 1.0 / 4.0 is 0.25, whose fourth
    // root is about 0.707.
    EXPECT_NEAR(unity->normalizedCoordinate, std::pow(0.25, 0.25), 1e-12);

    // Without the fader curve a volume has no place on the search axis.
    host.removeFunction("DB2SLIDER");
    EXPECT_FALSE(adapter->resolveTargetSearchValue(volume, 1.0));
    EXPECT_FALSE(adapter->resolveTargetSearchCoordinate(volume, 0.5));
}

TEST_F(ReaperSearchMappingTest, CoordinatesOutsideTheAxisResolveNothingForEveryKind) {
    for (const TargetIdentity& target :
         {parameter({"Gain", "gain", 0.5}), mixer(TargetKind::trackVolume),
          mixer(TargetKind::trackPan), mixer(TargetKind::trackPhaseInvert),
          mixer(TargetKind::sendVolume), mixer(TargetKind::sendPan),
          mixer(TargetKind::sendPhaseInvert)}) {
        // NaN compares false with both ends, so a check for below 0 or above 1 alone would let it
        // through.
        for (const double coordinate : {-0.1, 1.0000001, std::nan("")}) {
            EXPECT_FALSE(adapter->resolveTargetSearchCoordinate(target, coordinate))
                << targetKindName(target.kind) << " " << coordinate;
        }
        // The middle of the axis has to resolve, which shows that the refusals above come from the
        // coordinate and not from a target the adapter cannot find.
        EXPECT_TRUE(adapter->resolveTargetSearchCoordinate(target, 0.5))
            << targetKindName(target.kind);
    }
    TargetIdentity wet = parameter({"Gain", "gain", 0.5});
    wet.kind = TargetKind::fxWet;
    EXPECT_FALSE(adapter->resolveTargetSearchCoordinate(wet, -0.1));

    // Pan runs from -1 to 1, so 0.25 becomes 2 * 0.25 - 1 = -0.5, half way to the left.
    const auto pan = adapter->resolveTargetSearchCoordinate(mixer(TargetKind::trackPan), 0.25);
    EXPECT_EQ(pan->value, -0.5);
    EXPECT_EQ(pan->distanceCoordinate, -0.5);
    EXPECT_EQ(pan->label, "50%L");
}

// A VST plug-in holds single-precision values on its own raw scale; a JS one holds doubles.
TEST_F(ReaperSearchMappingTest, VstParametersSnapToWhatThePluginHolds) {
    standin::Parameter shape{"Cutoff", "cutoff", 0.5};
    // The raw value at the normalised middle. It bends the scale into two straight parts, 0 to 0.3
    // and 0.3 to 1, and the loop takes one value from each.
    shape.mid = 0.3;
    for (const double value : {0.7, 0.2}) {
        const auto vst = adapter->resolveTargetSearchValue(parameter(shape, "VST"), value);
        ASSERT_TRUE(vst);
        // 0.7 is raw 0.3 + 2 * 0.2 * 0.7 = 0.58 and 0.2 is raw 0.12. Neither is exact in single
        // precision, so the resolved value has to differ slightly from the one asked for.
        EXPECT_NE(vst->value, value);
        EXPECT_NEAR(vst->value, value, 1e-7);
        // Turns the normalised answer back into the raw scale, using the part of the bend it lies
        // in, to see that the raw value is one a float can hold.
        const double raw =
            value > 0.5 ? 0.3 + 2.0 * (vst->value - 0.5) * 0.7 : 2.0 * vst->value * 0.3;
        EXPECT_NEAR(raw, static_cast<double>(static_cast<float>(raw)), 1e-15) << value;
        EXPECT_EQ(adapter->resolveTargetSearchValue(parameter(shape, "JS"), value)->value, value);
    }
    // Ends stay where they are, and so does a plug-in whose raw scale is not 0 to 1.
    EXPECT_EQ(adapter->resolveTargetSearchValue(parameter(shape, "VSTi"), 1.0)->value, 1.0);
    shape.maximum = 2.0;
    EXPECT_EQ(adapter->resolveTargetSearchValue(parameter(shape, "VST"), 0.7)->value, 0.7);
}

} // namespace
} // namespace tonvik::test
