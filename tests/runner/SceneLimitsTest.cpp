// Every number a run cannot use is refused when the scene is read, before anything runs, naming
// its key; so is a key given twice.

#include "runner/ListenScene.h"

#include <gtest/gtest.h>

#include <string>

namespace tonvik::host {
namespace {

// Holds one scene that reads without error and spoils it in one place at a time: with() swaps a
// fragment of the text, readListenSceneText reads the result, and the test looks for the key and
// the broken rule in the error. Fragments are matched character for character, so a change to the
// spacing or line breaks here must be carried into the cases.
const std::string kScene = R"({
  "name": "Small tone",
  "sampleRate": 22050,
  "seconds": 3,
  "tracks": [
    {
      "name": "Tone",
      "source": {"kind": "chord", "notes": [330, 440], "partials": 10, "amplitude": 0.3},
      "fx": [{"kind": "lowpass", "name": "Tone", "values": {"Cutoff": 0.9}}]
    }
  ],
  "timeline": {"timeSelection": [0.5, 2.5]},
  "run": {"candidates": 4, "iterations": 1, "renderCapSeconds": 8},
  "targets": [{"track": "Tone", "fx": "Tone", "parameter": "Cutoff", "values": [0.3, 0.6],
               "weights": [1, 3]}],
  "listener": {"goal": [0.6]}
})";

// Edits a copy and replaces the first match only. A fragment that is not found fails the running
// test and names itself, but the test goes on with the unchanged scene.
std::string with(const std::string& from, const std::string& to) {
    std::string text = kScene;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(SceneLimits, RefusesWhatARunCannotUseNamingItsKey) {
    // Stops the test if the unchanged scene is refused, since a refusal below would then say
    // nothing about the swapped fragment.
    ASSERT_TRUE(readListenSceneText(kScene, "scene.json").scene)
        << readListenSceneText(kScene, "scene.json").error;
    struct Case {
        std::string text;
        const char* says;
    };
    // Some cases sit just past a limit: 17 notes against 16, and 10000 Hz against 0.45 x 22050 =
    // 9922.5 Hz. The usable weight 1 is a quarter of the whole 4, while 1e-300 falls below a
    // twentieth of 3, which is 0.15.
    const Case cases[] = {
        {with("\"renderCapSeconds\": 8", "\"renderCapSeconds\": 1e-300"),
         "run.renderCapSeconds: must lie between 0.5 and 20 seconds"},
        {with("\"renderCapSeconds\": 8", "\"renderCapSeconds\": 120"),
         "run.renderCapSeconds: must lie between 0.5 and 20 seconds"},
        {with("\"weights\": [1, 3]", "\"weights\": [1e-300, 3]"),
         "targets[0].weights[0]: must be at least a twentieth of the pills' whole weight"},
        {with("[330, 440]", "[330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, "
                            "343, 344, 345, 346]"),
         "tracks[0].source.notes: must name 1 to 16 notes"},
        {with("[330, 440]", "[330, 1e-300]"),
         "tracks[0].source.notes[1]: must lie from 20 Hz to below 0.45 of the sample rate"},
        {with("[330, 440]", "[330, 10000]"),
         "tracks[0].source.notes[1]: must lie from 20 Hz to below 0.45 of the sample rate"},
        {with("\"amplitude\": 0.3", "\"amplitude\": 1e-300"),
         "tracks[0].source.amplitude: must lie between 0.001 and 1"},
        {with("[0.5, 2.5]", "[0.5, 0.5000001]"),
         "timeline.timeSelection: the window must last at least 0.5 s"},
        {with("\"iterations\": 1", "\"iterations\": 1, \"iterations\": 2"),
         "scene.json: run.iterations: given twice"},
        {with("\"name\": \"Tone\",\n      \"source\"",
              "\"name\": \"Tone\", \"name\": \"Pad\",\n      \"source\""),
         "scene.json: tracks[0].name: given twice"},
        {with("\"goal\": [0.6]", "\"goal\": [0.6], \"goal\": [0.3]"),
         "scene.json: listener.goal: given twice"},
    };
    for (const Case& c : cases) {
        const SceneReadResult read = readListenSceneText(c.text, "scene.json");
        EXPECT_FALSE(read.scene) << c.says;
        // Matched as a part of the error, so text around the key and rule may change freely.
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    }
}

} // namespace
} // namespace tonvik::host
