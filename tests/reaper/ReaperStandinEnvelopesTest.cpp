// The simulated host's promises about envelopes, track state chunks, nested FX, added and
// deleted FX, and take FX, which the automation and Norm Gain tests lean on.

#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinFader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tonvik::test {
namespace {

// Fetches a REAPER function from the simulated host by its tag type, whose nested type is the
// signature that is returned. The tests thereby go through the API table and not through the
// host's own helpers.
template <typename Function> typename Function::type served(standin::ReaperStandin& host) {
    return reaperapi::fetch<Function>(*host.api());
}

class ReaperStandinEnvelopesTest : public ::testing::Test {
  protected:
    // Must be declared before the project and the track, which are created from it while the
    // fixture is being built.
    standin::ReaperStandin host;
    ReaProject* project = host.addProject();
    MediaTrack* track = host.addTrack(project, "Vocal");

    // Reads the whole chunk into a buffer of 1 MiB, since a buffer that is too small makes the
    // call fail. The returned string ends at the first null character. A failed read is reported
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string trackChunk() {
        std::vector<char> buffer(1 << 20, '\0');
        EXPECT_TRUE(served<reaperapi::GetTrackStateChunk>(host)(
            track, buffer.data(), static_cast<int>(buffer.size()), false));
        return buffer.data();
    }
};

TEST_F(ReaperStandinEnvelopesTest, PointsKeepEveryBitThroughUnsortedInsertsAndTheSort) {
    TrackEnvelope* envelope = host.addTrackEnvelope(track, "<VOLENV2");
    const auto insert = served<reaperapi::InsertEnvelopePointEx>(host);
    const auto get = served<reaperapi::GetEnvelopePoint>(host);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // While this is true the inserts append without sorting, so the list keeps the order of the
    // calls until Envelope_SortPoints runs.
    bool noSort = true;
    ASSERT_TRUE(insert(envelope, reaperapi::kEnvelopeItself, nan, 1.0, 0, 0.0, false, &noSort));
    ASSERT_TRUE(insert(envelope, reaperapi::kEnvelopeItself, 2.0, -0.0, 3, 0.25, true, &noSort));
    ASSERT_TRUE(insert(envelope, reaperapi::kEnvelopeItself, 1.0, nan, 1, -1.0, false, &noSort));
    ASSERT_TRUE(insert(envelope, reaperapi::kEnvelopeItself, 1.0, 5.0, 0, 0.0, false, &noSort));
    ASSERT_EQ(envelope->points.size(), 4u);
    EXPECT_TRUE(std::isnan(envelope->points[0].time)); // as given, until sorted
    ASSERT_TRUE(served<reaperapi::Envelope_SortPoints>(host)(envelope));
    // In time order, equal times in their order, the point without a time last.
    const std::vector<double> times = {1.0, 1.0, 2.0};
    // Covers the three points that have a time. The null pointers show that a caller may leave out
    // the fields it does not want.
    for (int i = 0; i < 3; ++i) {
        double time = 0.0;
        ASSERT_TRUE(get(envelope, i, &time, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(time, times[static_cast<std::size_t>(i)]);
    }
    // Two points share the time 1.0. The one with the NaN value was inserted before the one with
    // 5.0 and has to stay ahead of it.
    EXPECT_TRUE(std::isnan(envelope->points[0].value));
    EXPECT_EQ(envelope->points[1].value, 5.0);
    // 0.0 and -0.0 compare equal, so the bits are compared to see that the sign has survived.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(envelope->points[2].value),
              std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(envelope->points[2].tension, 0.25);
    EXPECT_TRUE(envelope->points[2].selected);
    EXPECT_TRUE(std::isnan(envelope->points[3].time));
    // Without no-sort the point goes in place; another automation item index is another list.
    ASSERT_TRUE(insert(envelope, reaperapi::kEnvelopeItself, 1.5, 7.0, 0, 0.0, false, nullptr));
    // Time 1.5 falls after the two points at 1.0 and before the one at 2.0, which gives index 2.
    EXPECT_EQ(envelope->points[2].value, 7.0);
    EXPECT_FALSE(insert(envelope, 0, 1.5, 7.0, 0, 0.0, false, nullptr));
    // Four points and the one put in place make five; the refused insert into automation item 0
    // has added nothing.
    EXPECT_EQ(served<reaperapi::CountEnvelopePointsEx>(host)(envelope, reaperapi::kEnvelopeItself),
              5);
    // Index 4 is the point without a time, which sorting has put last, so it can be deleted like
    // the others.
    ASSERT_TRUE(
        served<reaperapi::DeleteEnvelopePointEx>(host)(envelope, reaperapi::kEnvelopeItself, 4));
    EXPECT_EQ(served<reaperapi::CountEnvelopePoints>(host)(envelope), 4);
}

TEST_F(ReaperStandinEnvelopesTest, EvaluationScalingAndTheEnvelopesChunk) {
    TrackEnvelope* envelope = host.addTrackEnvelope(track, "<VOLENV2");
    const auto evaluate = [&](double time) {
        // Starts as NaN, which equals nothing, so a call that writes no value cannot pass a
        // comparison.
        double value = std::nan("");
        served<reaperapi::Envelope_Evaluate>(host)(envelope, time, 0.0, 0, &value, nullptr, nullptr,
                                                   nullptr);
        return value;
    };
    EXPECT_EQ(evaluate(3.0), standin::faderPositionOfGain(1.0)); // no points: the fader's value
    // The third number is the point's shape. Shape 1 at time 3 holds its value until the next
    // point, while the first point runs in a straight line to the second.
    envelope->points = {{1.0, 100.0}, {3.0, 300.0, 1}, {5.0, 500.0}};
    struct Case {
        double time;
        double value;
    };
    // Sorted, read in place; unsorted and with a point whose time is not a number, in order.
    const double nan = std::nan("");
    for (const std::vector<standin::EnvelopePoint>& points :
         {envelope->points,
          std::vector<standin::EnvelopePoint>{{3.0, 300.0, 1}, {5.0, 500.0}, {1.0, 100.0}},
          std::vector<standin::EnvelopePoint>{
              {1.0, 100.0}, {3.0, 300.0, 1}, {5.0, 500.0}, {nan, 900.0}},
          std::vector<standin::EnvelopePoint>{
              {nan, 900.0}, {5.0, 500.0}, {1.0, 100.0}, {3.0, 300.0, 1}}}) {
        // The list being looped over holds copies, its first entry included, so overwriting the
        // envelope's points does not disturb the loop.
        envelope->points = points;
        // Before the first point its value holds, giving 100 at 0.0. Time 2.0 is half way from 100
        // to 300 and gives 200. At 4.9 the held 300 still applies, at 5.0 the last point takes
        // over with 500, and that value stays from then on.
        for (const Case c : {Case{0.0, 100.0}, Case{2.0, 200.0}, Case{3.0, 300.0}, Case{4.9, 300.0},
                             Case{5.0, 500.0}, Case{9.0, 500.0}}) {
            EXPECT_EQ(evaluate(c.time), c.value) << c.time << " of " << points.size();
        }
    }
    // A point whose time is not a number does not count, so the envelope answers as if it were
    // empty.
    envelope->points = {{nan, 900.0}};
    EXPECT_EQ(evaluate(3.0), standin::faderPositionOfGain(1.0)) << "no timed point";
    envelope->points = {{1.0, 100.0}, {3.0, 300.0, 1}, {5.0, 500.0}};
    EXPECT_EQ(served<reaperapi::GetEnvelopeScalingMode>(host)(envelope), 1);
    EXPECT_EQ(
        served<reaperapi::GetEnvelopeScalingMode>(host)(host.addTrackEnvelope(track, "<PANENV")),
        0);
    // Mode 1 is the fader scale, which has to come back to the same gain after both conversions,
    // silence included. Mode 0 leaves the value as it is.
    for (const double gain : {0.0, 0.125, 1.0, 3.9}) {
        const double raw = served<reaperapi::ScaleToEnvelopeMode>(host)(1, gain);
        EXPECT_NEAR(served<reaperapi::ScaleFromEnvelopeMode>(host)(1, raw), gain, 1e-12);
        EXPECT_EQ(served<reaperapi::ScaleToEnvelopeMode>(host)(0, gain), gain);
    }

    // One empty automation item is enough to make the chunk carry an AI line.
    envelope->automationItems.push_back({});
    std::array<char, 512> chunk{};
    ASSERT_TRUE(served<reaperapi::GetEnvelopeStateChunk>(host)(
        envelope, chunk.data(), static_cast<int>(chunk.size()), false));
    const std::string text = chunk.data();
    EXPECT_TRUE(text.starts_with("<VOLENV2\nEGUID " + host.guidText(envelope->guid)));
    EXPECT_NE(text.find("\nPT 3 300 1 0 0\n"), std::string::npos);
    EXPECT_NE(text.find("\nAI "), std::string::npos);
    // The opening line and the envelope's GUID alone are longer than 40 characters, so the call
    // has to report failure instead of handing back a cut chunk.
    EXPECT_FALSE(served<reaperapi::GetEnvelopeStateChunk>(host)(envelope, chunk.data(), 40, false));
    std::array<char, 128> guid{};
    ASSERT_TRUE(
        served<reaperapi::GetSetEnvelopeInfo_String>(host)(envelope, "GUID", guid.data(), false));
    EXPECT_EQ(guid.data(), host.guidText(envelope->guid));
}

TEST_F(ReaperStandinEnvelopesTest, EnvelopesAreFoundNeverMade) {
    MediaTrack* bus = host.addTrack(project, "Bus");
    const int send = host.addSend(track, bus);
    const int fx = host.addFx(track, "ReaComp", {{"Threshold", "thresh", 0.4}});
    // The order of creation decides the indexes used below: the track's volume is 0, the send's
    // pan is 1 and the FX parameter is 2.
    TrackEnvelope* volume = host.addTrackEnvelope(track, "<VOLENV2");
    TrackEnvelope* sendPan = host.addSendEnvelope(track, send, "<PANENV");
    TrackEnvelope* threshold = host.addFxEnvelope(track, fx, 0);
    const auto getSet = served<reaperapi::GetSetMediaTrackInfo>(host);
    const auto sendInfo = served<reaperapi::GetSetTrackSendInfo>(host);
    const auto byName = served<reaperapi::GetTrackEnvelopeByChunkName>(host);
    const auto fxEnvelope = served<reaperapi::GetFXEnvelope>(host);
    EXPECT_EQ(getSet(track, "P_ENV:<VOLENV2", nullptr), volume);
    // The chunk name has to match in full; the beginning of an existing name finds nothing and
    // creates nothing.
    EXPECT_EQ(getSet(track, "P_ENV:<VOLENV", nullptr), nullptr);
    EXPECT_EQ(getSet(track, "P_ENV:<PANENV", nullptr), nullptr); // the send's, not the track's
    EXPECT_EQ(sendInfo(track, reaperapi::kTrackSends, send, "P_ENV:<PANENV", nullptr), sendPan);
    // The same lookup takes an envelope's GUID text or its chunk name.
    EXPECT_EQ(byName(track, host.guidText(threshold->guid).c_str()), threshold);
    EXPECT_EQ(byName(track, "<VOLENV2"), volume);
    EXPECT_EQ(fxEnvelope(track, fx, 0, false), threshold);
    // Parameter 1 has no envelope. The last argument says not to create one, so the answer is
    // null.
    EXPECT_EQ(fxEnvelope(track, fx, 1, false), nullptr);
    EXPECT_EQ(served<reaperapi::CountTrackEnvelopes>(host)(track), 3);
    EXPECT_EQ(served<reaperapi::GetTrackEnvelope>(host)(track, 2), threshold);

    // Set to -2, which is neither an FX index nor REAPER's -1 for none, so a value the call leaves
    // unwritten shows up.
    int parentFx = -2;
    int parameter = -2;
    EXPECT_EQ(served<reaperapi::Envelope_GetParentTrack>(host)(threshold, &parentFx, &parameter),
              track);
    EXPECT_EQ(parentFx, fx);
    EXPECT_EQ(parameter, 0);
    const auto validate = served<reaperapi::ValidatePtr2>(host);
    EXPECT_TRUE(validate(project, sendPan, "TrackEnvelope*"));
    // A live envelope is valid for its own project alone, and asking with a different one fails.
    EXPECT_FALSE(validate(host.addProject(), sendPan, "TrackEnvelope*"));

    // A deleted FX takes its envelopes along; a renewed GUID no longer finds the old one.
    const std::string oldGuid = host.guidText(volume->guid);
    host.renewEnvelopeGuid(volume);
    EXPECT_EQ(byName(track, oldGuid.c_str()), nullptr);
    ASSERT_TRUE(served<reaperapi::TrackFX_Delete>(host)(track, fx));
    EXPECT_FALSE(validate(project, threshold, "TrackEnvelope*"));
    // Of the three envelopes the track's volume and the send's pan remain.
    EXPECT_EQ(served<reaperapi::CountTrackEnvelopes>(host)(track), 2);
}

TEST_F(ReaperStandinEnvelopesTest, ATrackChunkWrittenBackAppliesWhatItSaysOrNothing) {
    host.addFx(track, "ReaEQ", {});
    host.appendFx(track, host.newStaticNormGain());
    host.addTrackEnvelope(track, "<VOLENV2")->points = {{1.0, 700.0}};
    const std::string chunk = trackChunk();
    const auto set = served<reaperapi::SetTrackStateChunk>(host);
    // Writing an unchanged chunk back has to give the same text again, which the changed chunk
    // below builds on.
    ASSERT_TRUE(set(track, chunk.c_str(), false));
    EXPECT_EQ(trackChunk(), chunk);

    std::string changed = chunk;
    // If the text looked for were missing, find would return npos and replace would throw, so each
    // of these edits also shows that the chunk contains it.
    changed.replace(changed.find("AACAPwAAAAA="), 12, "AACAPwAA+EE=");
    changed.replace(changed.find("NAME \"Vocal\""), 12, "NAME \"Lead \\\"V\\\"\"");
    // Turns a known key into one the host does not know. The comparison of whole chunks below
    // requires that line to come back word for word.
    changed.replace(changed.find("SHOWINMIX"), 9, "SHOWINMIXER");
    // rfind picks the last BYPASS line, the one of the second plug-in, so the first one stays
    // enabled.
    changed.replace(changed.rfind("BYPASS 0"), 8, "BYPASS 1");
    ASSERT_TRUE(set(track, changed.c_str(), false));
    EXPECT_EQ(track->fx[1].serializedState, "AACAPwAA+EE=");
    EXPECT_FALSE(track->fx[1].enabled);
    EXPECT_EQ(track->name, "Lead \"V\"");
    EXPECT_EQ(trackChunk(), changed);

    const std::string now = trackChunk();
    // In order: the closing line cut off, one closing line too many, a line before the opening, a
    // GUID with an extra digit, and a volume that is not a number. Each has to be refused as a
    // whole, with no part of it applied to the track.
    for (const std::string& damaged :
         {now.substr(0, now.size() - 2), now + ">\n", "NAME x\n" + now,
          std::string(now).replace(now.find("FXID {"), 6, "FXID {0"),
          std::string(now).replace(now.find("VOLPAN 1"), 8, "VOLPAN x")}) {
        EXPECT_FALSE(set(track, damaged.c_str(), false));
        EXPECT_EQ(trackChunk(), now);
    }
    std::array<char, 64> small{};
    EXPECT_FALSE(served<reaperapi::GetTrackStateChunk>(host)(
        track, small.data(), static_cast<int>(small.size()), false));
}

TEST_F(ReaperStandinEnvelopesTest, FxAreAddedNestedBypassedAndFoundInTakes) {
    const auto add = served<reaperapi::TrackFX_AddByName>(host);
    // A negative index means the effect was not added, here because it is not installed yet.
    EXPECT_LT(add(track, "JS: Tonvik_Norm_Gain_Static.jsfx", false, -1), 0);
    host.installEffect("Tonvik_Norm_Gain_Static.jsfx");
    // The last argument 0 asks for an existing instance and adds none, so the track still has no
    // such effect. With -1 a new one is always added.
    EXPECT_LT(add(track, "JS: Tonvik_Norm_Gain_Static.jsfx", false, 0), 0);
    ASSERT_EQ(add(track, "JS: Tonvik_Norm_Gain_Static.jsfx", false, -1), 0);
    EXPECT_EQ(track->fx[0].serializedState, "AACAPwAAAAA=");

    // Containers within containers, by REAPER's nested indexes.
    standin::Fx inner = host.newFx("Inner", {}, "", "Container");
    inner.container = true;
    // The inner container must have its children before it goes into the outer one, because the
    // outer list takes a copy.
    inner.children = {host.newFx("ReaEQ", {}), host.newLegacyNormGain()};
    standin::Fx outer = host.newFx("Outer", {}, "", "Container");
    outer.container = true;
    outer.children = {host.newFx("ReaComp", {}), inner};
    host.appendFx(track, outer);
    const auto config = served<reaperapi::TrackFX_GetNamedConfigParm>(host);
    std::array<char, 64> text{};
    // Asks a container for its child at a position counted from 0 and returns the index by which
    // REAPER addresses that child.
    const auto item = [&](int fx, int child) {
        const std::string key = "container_item." + std::to_string(child);
        EXPECT_TRUE(config(track, fx, key.c_str(), text.data(), static_cast<int>(text.size())));
        return std::stoi(text.data());
    };
    const int innerIndex = item(1, 1);
    const int legacy = item(innerIndex, 1);
    // Positions count from 1 here, and each level multiplies by its list length plus one. The
    // outer container is second of two on the track and the inner one second of two inside it, so
    // the offset is 2 + 3 * 2 = 8. One level deeper it is 2 + 3 * 8 = 26.
    EXPECT_EQ(innerIndex, 0x2000000 + 2 + 3 * 2);
    EXPECT_EQ(legacy, 0x2000000 + 2 + 3 * (2 + 3 * 2));
    ASSERT_TRUE(config(track, legacy, "fx_ident", text.data(), static_cast<int>(text.size())));
    EXPECT_STREQ(text.data(), "tonvik_norm_gain.jsfx");

    // Bypass, raw values within the plug-in's range, deletion.
    const auto setEnabled = served<reaperapi::TrackFX_SetEnabled>(host);
    setEnabled(track, legacy, false);
    EXPECT_FALSE(served<reaperapi::TrackFX_GetEnabled>(host)(track, legacy));
    // 30.0 lies above the range of -24 to 24 and is clamped to 24 instead of being refused.
    ASSERT_TRUE(served<reaperapi::TrackFX_SetParam>(host)(track, legacy, 0, 30.0));
    double minimum = 0.0;
    double maximum = 0.0;
    EXPECT_EQ(served<reaperapi::TrackFX_GetParam>(host)(track, legacy, 0, &minimum, &maximum),
              24.0);
    EXPECT_EQ(minimum, -24.0);
    EXPECT_EQ(maximum, 24.0);
    // Comes after the last use of the nested indexes: they depend on how many effects the track
    // has, so this deletion makes them stale. The outer container with all it holds counts as the
    // one effect left.
    ASSERT_TRUE(served<reaperapi::TrackFX_Delete>(host)(track, 0));
    EXPECT_EQ(served<reaperapi::TrackFX_GetCount>(host)(track), 1);
    track->inputFx.push_back(host.newFx("ReaTune", {}));
    // Input effects are counted apart from the track's ordinary ones, of which there is also one.
    EXPECT_EQ(served<reaperapi::TrackFX_GetRecCount>(host)(track), 1);

    MediaItem* media = host.addItem(track);
    host.addTake(media);
    // The effect goes on the second take, so looking it up through index 1 shows that takes are
    // told apart.
    MediaItem_Take* take = host.addTake(media);
    host.addTakeFx(take, "JS: Tonvik Norm Gain", "tonvik_norm_gain.jsfx", "JS");
    EXPECT_EQ(served<reaperapi::CountMediaItems>(host)(project), 1);
    EXPECT_EQ(served<reaperapi::GetMediaItem>(host)(project, 0), media);
    EXPECT_EQ(served<reaperapi::CountTakes>(host)(media), 2);
    EXPECT_EQ(served<reaperapi::GetTake>(host)(media, 1), take);
    EXPECT_EQ(served<reaperapi::TakeFX_GetCount>(host)(take), 1);
    std::array<char, 64> name{};
    ASSERT_TRUE(served<reaperapi::TakeFX_GetFXName>(host)(take, 0, name.data(),
                                                          static_cast<int>(name.size())));
    EXPECT_STREQ(name.data(), "JS: Tonvik Norm Gain");
}

} // namespace
} // namespace tonvik::test
