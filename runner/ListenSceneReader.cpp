// The scene file reader: strict JSON objects (an unknown key or a value of the wrong type is
// an error naming its key), then the checks that tie the parts together (targets on tracks
// and FX that exist, the window inside the sources).

#include "runner/ListenScene.h"
#include "runner/SceneObject.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tonvik::host {

namespace {

using nlohmann::json;

// A chord gives from 1 to this many notes. readSource checks the count after its loop over the
// notes, so a note that is not a frequency is reported before a list that is too long.
constexpr std::size_t kMostNotes = 16;
// The quietest source that still sounds above the listener's floor.
constexpr double kLeastAmplitude = 1e-3;
// A pill's share the weight control can set and the read-back can tell from nothing.
constexpr double kLeastShare = 0.05;
// Renders are written for every candidate: at 192 kHz a 20 s render takes 31 MB.
constexpr double kLongestRenderCap = 20.0;
// The shortest Listen window a loudness and a listen can be measured over.
constexpr double kShortestWindow = 0.5;

// Reads one source and closes its object, so the caller doesn't call finish on it. Keys that
// belong to one kind are asked for only in that kind's branch: "bpm" on a noise source, or "notes"
// on a tone, is left for finish to refuse as unknown. The limits against the sample rate wait for
// checkScene.
SceneSource readSource(SceneObject& o) {
    SceneSource source;
    const std::string kind = o.text("kind");
    if (kind == "tone") {
        source.kind = SourceKind::tone;
        source.frequencies = {o.number("frequency")};
    } else if (kind == "chord") {
        source.kind = SourceKind::chord;
        const json& notes = o.array("notes");
        for (std::size_t i = 0; i < notes.size(); ++i) {
            // The type is tested before get, which throws nlohmann's own type_error on a string or
            // an object. readListenSceneText catches only SceneError around readScene, so that
            // exception would escape the reader instead of becoming an error text. The other list
            // readers keep the same order.
            if (!notes[i].is_number() || !(notes[i].get<double>() > 0.0)) {
                fail(indexed(o.key("notes"), i), "must be a frequency in Hz above 0");
            }
            source.frequencies.push_back(notes[i].get<double>());
        }
        if (source.frequencies.empty() || source.frequencies.size() > kMostNotes) {
            fail(o.key("notes"), "must name 1 to " + std::to_string(kMostNotes) + " notes");
        }
    } else if (kind == "noise" || kind == "rhythm") {
        source.kind = kind == "noise" ? SourceKind::noise : SourceKind::rhythm;
        // The upper bound of 2^30 fits both an int and 32 unsigned bits, and the lower one is 0,
        // so the cast keeps the value.
        source.seed = static_cast<std::uint32_t>(o.whole("seed", 1, 0, 1 << 30));
        if (source.kind == SourceKind::rhythm) {
            source.bpm = o.number("bpm", 120.0);
            if (!(source.bpm >= 30.0 && source.bpm <= 300.0)) {
                fail(o.key("bpm"), "must lie between 30 and 300");
            }
        }
    } else {
        fail(o.key("kind"), "must be \"tone\", \"chord\", \"noise\" or \"rhythm\"");
    }
    // The kind is tested first because noise and rhythm leave the frequencies empty, where reading
    // the first one would run outside the vector.
    if (source.kind == SourceKind::tone && !(source.frequencies[0] > 0.0)) {
        fail(o.key("frequency"), "must be above 0 Hz");
    }
    source.partials = o.whole("partials", 1, 1, 32);
    source.amplitude = o.number("amplitude", 0.2);
    // The text below spells out 0.001, so it has to change together with kLeastAmplitude. The same
    // goes for the 0.5 and 20 seconds and the "twentieth" quoted by other refusals.
    if (!(source.amplitude >= kLeastAmplitude && source.amplitude <= 1.0)) {
        fail(o.key("amplitude"), "must lie between 0.001 and 1");
    }
    o.finish();
    return source;
}

// Whether the FX's parameter can hold the value: a stepped one only its steps.
bool takesValue(const SceneFx& fx, double value) {
    if (fx.steps == 0) {
        return true;
    }
    // With 4 steps, 0.25 gives 1 and passes, while 0.3 gives 1.2, which is 0.2 from the nearest
    // whole number, and is refused. The small tolerance lets through values such as 1/3 written
    // out in decimals, if given with enough digits.
    const double step = value * fx.steps;
    return std::abs(step - std::round(step)) <= 1e-9;
}

// Shared by readFx and checkTargetValues, so a value off the steps gets the same reason as a
// starting value, a pill or a goal. With 4 steps it ends in "1/4".
std::string stepsReason(const SceneFx& fx) {
    return "FX \"" + fx.name + "\" takes only steps of 1/" + std::to_string(fx.steps);
}

SceneFx readFx(SceneObject& o) {
    SceneFx fx;
    const std::string kind = o.text("kind");
    if (kind == "gain") {
        fx.kind = SceneFxKind::gain;
    } else if (kind == "lowpass") {
        fx.kind = SceneFxKind::lowPass;
    } else {
        fail(o.key("kind"), "must be \"gain\" or \"lowpass\"");
    }
    fx.name = o.text("name");
    // Read before "values", because takesValue and stepsReason need the steps and the name. The
    // default 0 lies outside the bounds 1 to 64: it stands for a parameter without steps.
    fx.steps = o.whole("steps", 0, 1, 64);
    if (o.has("values")) {
        SceneObject values(o.at("values"), o.key("values"));
        // Each kind has one parameter, and only its name is asked for: a "Cutoff" given to a gain
        // is left for values.finish to refuse. checkScene pairs the same kinds and names for the
        // targets, so a new kind or name must be added in both places.
        const std::string expected = fx.kind == SceneFxKind::gain ? "Gain" : "Cutoff";
        if (values.has(expected)) {
            fx.values.push_back({expected, values.unit(expected)});
            if (!takesValue(fx, fx.values.back().value)) {
                fail(values.key(expected), stepsReason(fx));
            }
        }
        values.finish();
    }
    o.finish();
    return fx;
}

SceneTrack readTrack(SceneObject& o) {
    SceneTrack track;
    track.name = o.text("name");
    // normGain's "track" uses this word for the master track, so an ordinary track of that name
    // could not be told from it.
    if (track.name == "master") {
        fail(o.key("name"), "\"master\" names the master track");
    }
    // A track without a source keeps the default SceneSource, a tone with no frequencies. Code
    // that uses the source has to look at hasSource first, as checkScene does.
    track.hasSource = o.has("source");
    if (track.hasSource) {
        SceneObject source(o.at("source"), o.key("source"));
        track.source = readSource(source);
    }
    track.volume = o.number("volume", 1.0);
    if (!(track.volume >= 0.0 && track.volume <= 4.0)) {
        fail(o.key("volume"), "must lie between 0 and 4");
    }
    if (o.has("fx")) {
        const json& list = o.array("fx");
        for (std::size_t i = 0; i < list.size(); ++i) {
            SceneObject fx(list[i], indexed(o.key("fx"), i));
            track.fx.push_back(readFx(fx));
        }
    }
    if (o.has("sends")) {
        const json& list = o.array("sends");
        for (std::size_t i = 0; i < list.size(); ++i) {
            SceneObject send(list[i], indexed(o.key("sends"), i));
            // The destination is only stored here: it may be a track further down the list that
            // has not been read yet. checkScene looks it up once every track is known.
            track.sends.push_back({send.text("to"), send.number("volume", 1.0)});
            if (!(track.sends.back().volume >= 0.0 && track.sends.back().volume <= 4.0)) {
                fail(send.key("volume"), "must lie between 0 and 4");
            }
            send.finish();
        }
    }
    o.finish();
    return track;
}

// A [minimum, maximum] search range.
void readRange(SceneObject& o, SceneTarget& target) {
    const json& range = o.array("range");
    // The order of the tests matters: the size before the indexing, and the types before the get
    // calls. The minimum must be strictly below the maximum, so [0, 1] passes and [0.2, 0.2] is
    // refused.
    if (range.size() != 2 || !range[0].is_number() || !range[1].is_number() ||
        !(range[0].get<double>() >= 0.0 && range[0].get<double>() < range[1].get<double>() &&
          range[1].get<double>() <= 1.0)) {
        fail(o.key("range"), "must be [minimum, maximum] with 0 <= minimum < maximum <= 1");
    }
    target.minimum = range[0].get<double>();
    target.maximum = range[1].get<double>();
}

// A list of at least one number, each within [minimum, maximum].
std::vector<double> readNumbers(SceneObject& o, const std::string& name, double maximum,
                                const std::string& reason) {
    // The lower bound is fixed at 0 and only the upper one is passed in. A weight of exactly 0
    // therefore passes here, and readPills refuses it afterwards.
    const json& list = o.array(name);
    if (list.empty()) {
        fail(o.key(name), "must hold at least one value");
    }
    std::vector<double> numbers;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_number() || !(list[i].get<double>() >= 0.0) ||
            !(list[i].get<double>() <= maximum)) {
            fail(indexed(o.key(name), i), reason);
        }
        numbers.push_back(list[i].get<double>());
    }
    return numbers;
}

// A pill's body is about a twentieth of a row's track wide.
constexpr double kPillSpacing = 0.05;

// The pills of a discrete target: values apart, and their weights (1 each when left out),
// each above 0: a pill of weight 0 is never drawn.
void readPills(SceneObject& o, SceneTarget& target) {
    target.values = readNumbers(o, "values", 1.0, "must lie between 0 and 1");
    // Each pill is compared with those before it, and the list is not sorted, since weights belong
    // to values by position and the order is the one the user adds them in. For 0.2, 0.5, 0.22 the
    // third lies 0.02 from the first, so the error names values[2] and points to values[0].
    for (std::size_t i = 0; i < target.values.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (std::abs(target.values[j] - target.values[i]) < kPillSpacing) {
                fail(indexed(o.key("values"), i),
                     "lies within 0.05 of " + indexed("values", j) +
                         ": the pointer places a pill only where no other pill is");
            }
        }
    }
    // Filled in even when no weights are given, so that a discrete target has as many weights as
    // values.
    target.weights.assign(target.values.size(), 1.0);
    if (o.has("weights")) {
        target.weights = readNumbers(o, "weights", 1000.0, "must lie above 0 and at most 1000");
        if (target.weights.size() != target.values.size()) {
            fail(o.key("weights"), "must hold one weight for each of the " +
                                       std::to_string(target.values.size()) + " values");
        }
        // The least share is taken of the sum, so the whole list is added up before any weight is
        // judged. Weights 1 and 9 sum to 10 and need at least 0.5 each, so both pass; 1 and 30 sum
        // to 31 and need 1.55, so the 1 is refused.
        double whole = 0.0;
        for (const double weight : target.weights) {
            whole += weight;
        }
        for (std::size_t i = 0; i < target.weights.size(); ++i) {
            // Needs its own test ahead of the share: with all weights 0 the sum is 0 as well, and
            // 0 < 0 would let them through.
            if (!(target.weights[i] > 0.0)) {
                fail(indexed(o.key("weights"), i), "must lie above 0 and at most 1000");
            }
            if (target.weights[i] < kLeastShare * whole) {
                fail(indexed(o.key("weights"), i),
                     "must be at least a twentieth of the pills' whole weight, the least share "
                     "the weight control sets");
            }
        }
    }
}

SceneTarget readTarget(SceneObject& o) {
    // The members of a braced list are read from left to right, so the first missing key is
    // reported in the order track, fx, parameter. The range starts as the full 0 to 1, and a
    // discrete target keeps it so; discrete() tells the two apart by the values.
    SceneTarget target{o.text("track"), o.text("fx"), o.text("parameter"), 0.0, 1.0, {}, {}};
    // Refused first, so the chain below can take "values" as proof that there is no range. There,
    // "weights" without "values" is an error even beside a valid "range", and a target with
    // neither search is told that its range is missing.
    if (o.has("range") && o.has("values")) {
        fail(o.key("values"), "a target searches a \"range\" or \"values\", not both");
    }
    if (o.has("values")) {
        readPills(o, target);
    } else if (o.has("weights")) {
        fail(o.key("weights"), "go only with \"values\"");
    } else if (!o.has("range")) {
        fail(o.key("range"), "is missing (a discrete target gives \"values\" instead)");
    } else {
        readRange(o, target);
    }
    o.finish();
    return target;
}

// The first batch's size: one the panel offers.
void readCandidates(SceneObject& run, ListenScene& scene) {
    scene.candidates = run.whole("candidates", 10, 2, 20);
    if (scene.candidates != 2 && scene.candidates != 4 && scene.candidates != 10 &&
        scene.candidates != 20) {
        fail(run.key("candidates"), "must be 2, 4, 10 or 20, the counts the panel offers");
    }
    scene.refinementCandidates = run.whole("refinementCandidates", 8, 4, 12);
    // Between the bounds 4 and 12 the multiples of 4 are just 4, 8 and 12.
    if (scene.refinementCandidates % 4 != 0) {
        fail(run.key("refinementCandidates"), "must be 4, 8 or 12, the counts the panel offers");
    }
}

void readRun(SceneObject& top, ListenScene& scene) {
    SceneObject run(top.at("run"), "run");
    readCandidates(run, scene);
    // The first batch counts as one, so 1 means a run without refinements and the default 2 adds
    // one refinement batch.
    scene.iterations = run.whole("iterations", 2, 1, 6);
    scene.seed = static_cast<std::uint64_t>(run.whole("seed", 1, 0, 1 << 30));
    scene.levelTargetLufs = run.number("levelTarget", -20.0);
    if (!(scene.levelTargetLufs >= -35.0 && scene.levelTargetLufs <= -3.0)) {
        fail(run.key("levelTarget"), "must lie between -35 and -3 LUFS");
    }
    scene.fadeSeconds = run.number("fadeSeconds", 0.25);
    if (!(scene.fadeSeconds >= 0.0 && scene.fadeSeconds <= 2.0)) {
        fail(run.key("fadeSeconds"), "must lie between 0 and 2 seconds");
    }
    scene.renderCapSeconds = run.number("renderCapSeconds", 8.0);
    if (!(scene.renderCapSeconds >= kShortestWindow &&
          scene.renderCapSeconds <= kLongestRenderCap)) {
        fail(run.key("renderCapSeconds"), "must lie between 0.5 and 20 seconds");
    }
    run.finish();
}

// Needs scene.seconds, which the cursor is checked against, so readScene calls it after reading
// the length. The ends of the window and the loop are compared with that length later, in
// checkScene.
void readTimeline(SceneObject& top, ListenScene& scene) {
    SceneObject timeline(top.at("timeline"), "timeline");
    std::tie(scene.timeSelectionStart, scene.timeSelectionEnd) = timeline.span("timeSelection");
    if (timeline.has("loop")) {
        // Both ends are set together or not at all, which lets checkScene ask only for loopEnd.
        const auto [start, end] = timeline.span("loop");
        scene.loopStart = start;
        scene.loopEnd = end;
    }
    scene.repeat = timeline.flag("repeat", false);
    scene.cursor = timeline.number("cursor", 0.0);
    if (!(scene.cursor >= 0.0 && scene.cursor <= scene.seconds)) {
        fail(timeline.key("cursor"), "must lie between 0 and the sources' end");
    }
    timeline.finish();
}

void readListenSeconds(SceneObject& listener, ListenScene& scene) {
    scene.listener.listenSeconds = listener.number("listenSeconds", 1.0);
    if (scene.listener.listenSeconds < 0.4 || scene.listener.listenSeconds > 30.0) {
        fail(listener.key("listenSeconds"), "must lie between 0.4 and 30 seconds");
    }
}

void readListener(SceneObject& top, ListenScene& scene) {
    SceneObject listener(top.at("listener"), "listener");
    const std::string measure = listener.has("measure") ? listener.text("measure") : "bandLevels";
    if (measure != "bandLevels" && measure != "spectralCentroid") {
        fail(listener.key("measure"), "must be \"bandLevels\" or \"spectralCentroid\"");
    }
    scene.listener.measure =
        measure == "bandLevels" ? ListenerMeasure::bandLevels : ListenerMeasure::spectralCentroid;
    const json& goal = listener.array("goal");
    // Checks each goal value by itself. Whether there is one for each target, and whether a
    // stepped parameter can hold it, is left to checkScene and checkTargetValues.
    for (std::size_t i = 0; i < goal.size(); ++i) {
        if (!goal[i].is_number() || goal[i].get<double>() < 0.0 || goal[i].get<double>() > 1.0) {
            fail(indexed(listener.key("goal"), i), "must be a value between 0 and 1");
        }
        scene.listener.goal.push_back(goal[i].get<double>());
    }
    readListenSeconds(listener, scene);
    listener.finish();
}

// Gives null when no track has the name, which includes "master", since readTrack refuses a track
// called that. The pointer leads into scene.tracks and holds only while that vector is left
// unchanged.
const SceneTrack* findTrack(const ListenScene& scene, const std::string& name) {
    const auto found = std::find_if(scene.tracks.begin(), scene.tracks.end(),
                                    [&](const SceneTrack& t) { return t.name == name; });
    return found == scene.tracks.end() ? nullptr : &*found;
}

// A stepped parameter has no range to drag, and holds only its steps: as pills and as goal.
void checkTargetValues(const ListenScene& scene, const SceneFx& fx, std::size_t i) {
    const SceneTarget& target = scene.targets[i];
    const std::string key = indexed("targets", i);
    // A range is refused even if both its ends lie on steps, because the values between them could
    // not be held.
    if (fx.steps != 0 && !target.discrete()) {
        fail(key + ".range", stepsReason(fx) + ": give its \"values\" instead");
    }
    for (std::size_t v = 0; v < target.values.size(); ++v) {
        if (!takesValue(fx, target.values[v])) {
            fail(indexed(key + ".values", v), stepsReason(fx));
        }
    }
    // checkScene compares the number of goals with the number of targets only after its loop over
    // the targets, so the goal list may still be too short here. The size test keeps the index
    // inside it.
    if (i < scene.listener.goal.size() && !takesValue(fx, scene.listener.goal[i])) {
        fail(indexed("listener.goal", i), stepsReason(fx));
    }
}

// What ties the parts together.
void checkScene(const ListenScene& scene) {
    // Runs on the finished scene, as its checks look across parts read at different times. The
    // first mismatch ends it through fail, and the code counts on fail not returning: track and fx
    // are used right after their failed lookups without another test.
    std::set<std::string> names;
    for (std::size_t i = 0; i < scene.tracks.size(); ++i) {
        const SceneTrack& track = scene.tracks[i];
        if (!names.insert(track.name).second) {
            fail(indexed("tracks", i) + ".name",
                 "another track has the name \"" + track.name + "\"");
        }
        for (std::size_t s = 0; s < track.sends.size(); ++s) {
            // A send from a track to itself is refused along with an unknown name.
            if (findTrack(scene, track.sends[s].to) == nullptr || track.sends[s].to == track.name) {
                fail(indexed(indexed("tracks", i) + ".sends", s) + ".to",
                     "no other track is named \"" + track.sends[s].to + "\"");
            }
        }
    }
    if (scene.normGainTrack && *scene.normGainTrack != "master" &&
        findTrack(scene, *scene.normGainTrack) == nullptr) {
        fail("normGain.track", "no track is named \"" + *scene.normGainTrack + "\"");
    }
    for (std::size_t i = 0; i < scene.targets.size(); ++i) {
        const SceneTarget& target = scene.targets[i];
        const std::string key = indexed("targets", i);
        const SceneTrack* track = findTrack(scene, target.track);
        if (track == nullptr) {
            fail(key + ".track", "no track is named \"" + target.track + "\"");
        }
        const auto fx = std::find_if(track->fx.begin(), track->fx.end(),
                                     [&](const SceneFx& f) { return f.name == target.fx; });
        if (fx == track->fx.end()) {
            fail(key + ".fx",
                 "track \"" + target.track + "\" has no FX named \"" + target.fx + "\"");
        }
        // Must give the same names as readFx accepts under "values".
        const char* parameter = fx->kind == SceneFxKind::gain ? "Gain" : "Cutoff";
        if (target.parameter != parameter) {
            fail(key + ".parameter",
                 "FX \"" + target.fx + "\" has only the parameter \"" + parameter + "\"");
        }
        checkTargetValues(scene, *fx, i);
    }
    if (scene.targets.empty()) {
        fail("targets", "must name at least one target");
    }
    if (scene.listener.goal.size() != scene.targets.size()) {
        fail("listener.goal", "must hold one value for each of the " +
                                  std::to_string(scene.targets.size()) + " targets");
    }
    for (std::size_t i = 0; i < scene.tracks.size(); ++i) {
        const SceneTrack& track = scene.tracks[i];
        // Noise and rhythm have no frequencies, so the inner loop passes over them, as it does
        // over a track without a source. At 48000 Hz the upper limit is 21600 Hz, itself refused.
        // The key follows the kind: "tracks[0].source.frequency" for a tone,
        // "tracks[0].source.notes[2]" for a chord's third note.
        for (std::size_t n = 0; track.hasSource && n < track.source.frequencies.size(); ++n) {
            const double frequency = track.source.frequencies[n];
            if (frequency < 20.0 || frequency >= 0.45 * scene.sampleRate) {
                fail(indexed("tracks", i) + ".source." +
                         (track.source.kind == SourceKind::tone ? std::string("frequency")
                                                                : indexed("notes", n)),
                     "must lie from 20 Hz to below 0.45 of the sample rate, where it sounds");
            }
        }
    }
    // A window whose end came before its start has a negative length and would fail here too.
    if (scene.timeSelectionEnd - scene.timeSelectionStart < kShortestWindow) {
        fail("timeline.timeSelection", "the window must last at least 0.5 s");
    }
    // Ending exactly at the sources' end is allowed.
    const auto outside = [&](double end) { return end > scene.seconds; };
    if (outside(scene.timeSelectionEnd)) {
        fail("timeline.timeSelection",
             "the window ends at " + std::to_string(scene.timeSelectionEnd) +
                 " s, past the sources' " + std::to_string(scene.seconds) + " s");
    }
    if (scene.loopEnd && outside(*scene.loopEnd)) {
        fail("timeline.loop",
             "the loop ends past the sources' " + std::to_string(scene.seconds) + " s");
    }
}

// Reads the parts in an order their checks depend on: the length before the timeline, and
// everything before checkScene. finish comes before checkScene, so a misspelt top-level key is
// reported ahead of any mismatch between the parts. A failure leaves through SceneError, and no
// half-read scene gets out.
ListenScene readScene(const json& document) {
    ListenScene scene;
    SceneObject top(document, "");
    scene.name = top.text("name");
    scene.sampleRate = top.number("sampleRate", 48000.0);
    if (!(scene.sampleRate >= 8000.0 && scene.sampleRate <= 192000.0)) {
        fail("sampleRate", "must lie between 8000 and 192000");
    }
    scene.seconds = top.number("seconds");
    if (!(scene.seconds > 0.0 && scene.seconds <= 120.0)) {
        fail("seconds", "must lie above 0 and at most 120");
    }
    const json& tracks = top.array("tracks");
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SceneObject track(tracks[i], indexed("tracks", i));
        scene.tracks.push_back(readTrack(track));
    }
    if (top.has("normGain")) {
        SceneObject norm(top.at("normGain"), "normGain");
        scene.normGainTrack = norm.text("track");
        norm.finish();
    }
    readTimeline(top, scene);
    readRun(top, scene);
    const json& targets = top.array("targets");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SceneObject target(targets[i], indexed("targets", i));
        scene.targets.push_back(readTarget(target));
    }
    readListener(top, scene);
    top.finish();
    checkScene(scene);
    return scene;
}

// Reads the text again event by event, keeping the key of every value: the key a parser stopped
// at (the document is never whole when a number in it overflows), and the first key an object
// gives twice (the parser keeps one of the two silently).
class KeyWalk : public json::json_sax_t {
  public:
    std::string failedKey;   // set once the parser stops
    std::string repeatedKey; // set at the first key given twice in one object

    // The value itself is ignored: each scalar only moves the position on, and returning true lets
    // the parser continue.
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        frames_.push_back({false, 0, {}, {}});
        return true;
    }
    bool key(string_t& name) override {
        // The name is stored before the test for repeats, so path() already ends in the repeated
        // key. The set belongs to the frame, so "name" in two different tracks is no repeat.
        // Returning false stops the parser, which leaves the first repeat as the one reported.
        frames_.back().name = name;
        if (!frames_.back().names.insert(name).second) {
            repeatedKey = path();
            return false;
        }
        return true;
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override {
        frames_.push_back({true, 0, {}, {}});
        return true;
    }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // Called before the failing value has been counted, so an array's index still points at
        // it. In {"listener": {"goal": [0.5, 1e999]}} the 0.5 has moved the index to 1, and the
        // path is "listener.goal[1]".
        failedKey = path();
        return false;
    }

  private:
    // One frame for each object or array still open: an array uses index, the position of its next
    // value, and an object uses name, the key it gave last.
    struct Frame {
        bool array;
        std::size_t index;
        std::string name;
        std::set<std::string> names; // the keys an object gave so far
    };
    std::string path() const {
        std::string key;
        // Goes from the outermost frame inwards. The dot is left out while the key is empty, so a
        // top-level key stands alone.
        for (const Frame& frame : frames_) {
            key = frame.array ? key + "[" + std::to_string(frame.index) + "]"
                              : (key.empty() ? frame.name : key + "." + frame.name);
        }
        return key;
    }
    bool value() {
        if (!frames_.empty() && frames_.back().array) {
            ++frames_.back().index;
        }
        return true;
    }
    bool end() {
        // A closed object or array is itself a value of what holds it, so it is counted there once
        // its own frame is gone. After the outermost one no frame is left, which is why value()
        // tests for that.
        frames_.pop_back();
        return value();
    }
    std::vector<Frame> frames_;
};

// The line of a byte offset, counting from 1.
std::size_t lineOf(const std::string& text, std::size_t byte) {
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min(byte, text.size()));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

} // namespace

SceneReadResult readListenScene(const std::string& path) {
    // Opened as binary so that the text holds the file's own bytes and the parser's offsets count
    // those. An empty file is not caught here: the parser refuses it as a syntax error.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {std::nullopt, path + ": cannot be read"};
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return readListenSceneText(text, path);
}

// Works in three passes: the parse, which settles syntax and numbers too large; a KeyWalk for
// repeated keys; then readScene on the document. Each kind of failure comes back as an error text
// without a scene. Only a syntax error carries a line number, because the parsed document no
// longer knows where its values stood; the others name the key.
SceneReadResult readListenSceneText(const std::string& text, const std::string& path) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        std::string reason = error.what();
        // The library's message opens with its own error code and position, up to the first ": ".
        // That part is cut off, since the path and line are put in front here.
        const std::size_t cut = reason.find(": ");
        reason = cut == std::string::npos ? reason : reason.substr(cut + 2);
        return {std::nullopt,
                path + ":" + std::to_string(lineOf(text, error.byte)) + ": " + reason};
    } catch (const json::out_of_range&) {
        // A number a double cannot hold.
        KeyWalk failed;
        json::sax_parse(text, &failed);
        return {std::nullopt, path + ": " + failed.failedKey + ": must be a finite number"};
    }
    // The text has parsed once already, so a repeated key is all that can stop this walk. It has
    // to read the text and not the document, where one of the two values is already gone.
    KeyWalk keys;
    json::sax_parse(text, &keys);
    if (!keys.repeatedKey.empty()) {
        return {std::nullopt, path + ": " + keys.repeatedKey + ": given twice"};
    }
    try {
        ListenScene scene = readScene(document);
        // Set only here, as readScene is given the document without its path.
        scene.file = path;
        return {std::move(scene), {}};
    } catch (const SceneError& error) {
        return {std::nullopt, path + ": " + error.what()};
    }
}

} // namespace tonvik::host
