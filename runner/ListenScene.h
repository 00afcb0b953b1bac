#pragma once

// A scene of the Listen Run host: the project to build in the simulated REAPER, the targets to
// touch with their search setups, how the run is driven, and the listener with its hidden goal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::host {

enum class SourceKind { tone, chord, noise, rhythm };

struct SceneSource {
    SourceKind kind = SourceKind::tone;
    std::vector<double> frequencies; // a tone's one, a chord's notes (Hz)
    int partials = 1;                // harmonics of each note, falling as 1/n
    double amplitude = 0.2;          // peak of each note or burst
    double bpm = 120.0;              // a rhythm's beats per minute
    std::uint32_t seed = 1;          // noise and rhythm
};

enum class SceneFxKind { gain, lowPass };

struct SceneParameterValue {
    std::string parameter;
    double value = 0.0; // normalised 0..1
};

struct SceneFx {
    SceneFxKind kind = SceneFxKind::gain;
    std::string name;
    std::vector<SceneParameterValue> values;
    std::int32_t steps = 0; // 0: the parameter takes any value; else only multiples of 1/steps
};

struct SceneSend {
    std::string to;
    double volume = 1.0;
};

struct SceneTrack {
    std::string name;
    SceneSource source;
    bool hasSource = true;
    double volume = 1.0;
    std::vector<SceneFx> fx;
    std::vector<SceneSend> sends;
};

struct SceneTarget {
    std::string track;
    std::string fx;
    std::string parameter;
    double minimum = 0.0; // the search range, normalised
    double maximum = 1.0;
    // A discrete search instead: the values of its pills (normalised, in the order the user adds
    // them) and their weights, one each.
    std::vector<double> values;
    std::vector<double> weights;

    bool discrete() const { return !values.empty(); }
};

enum class ListenerMeasure { bandLevels, spectralCentroid };

struct SceneListenerSetup {
    ListenerMeasure measure = ListenerMeasure::bandLevels;
    std::vector<double> goal; // one value per target, in target order: hidden from the run
    // How long it hears each side of a match; the Listen window when that is shorter.
    double listenSeconds = 1.0;
};

struct ListenScene {
    std::string file; // where it was read from
    std::string name;
    double sampleRate = 48000.0;
    double seconds = 8.0;
    std::vector<SceneTrack> tracks;
    std::optional<std::string> normGainTrack; // "master" or a track name
    double timeSelectionStart = 0.0;
    double timeSelectionEnd = 0.0;
    std::optional<double> loopStart; // none: the project has no loop
    std::optional<double> loopEnd;
    bool repeat = false;
    double cursor = 0.0;
    double renderCapSeconds = 8.0;
    double levelTargetLufs = -20.0;
    double fadeSeconds = 0.25;
    std::int32_t candidates = 10;          // the first batch: 2, 4, 10 or 20, as the panel offers
    std::int32_t refinementCandidates = 8; // each refinement batch: 4, 8 or 12, as the panel offers
    std::int32_t iterations = 2;           // first batch plus refinements
    std::uint64_t seed = 1;
    std::vector<SceneTarget> targets;
    SceneListenerSetup listener;
};

struct SceneReadResult {
    std::optional<ListenScene> scene;
    std::string error; // "file:line: key: reason" when no scene
};

// Reads and checks a scene file; nothing is built from a scene this refuses.
SceneReadResult readListenScene(const std::string& path);
// The same for a scene's text, its errors naming the path given.
SceneReadResult readListenSceneText(const std::string& text, const std::string& path);

} // namespace tonvik::host
