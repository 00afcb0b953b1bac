// report.md gives values in the units the panel shows beside the normalised ones, keeps the
// render probe's settling checks apart from the candidates, and shows what each batch searched.

#include "runner/RunReport.h"

#include <gtest/gtest.h>

#include <string>

namespace tonvik::host {
namespace {

// Builds a scene and a run log by hand, passes both to listenRunReport and searches the returned
// text for exact fragments. Scene targets and logged values pair up by position: the first value
// of a render is the Pad's cutoff, the second the Drums' gain.
TEST(RunReport, ShowsUnitsSettlingChecksApartAndEachBatchsSearch) {
    ListenScene scene;
    scene.name = "Pad and drums";
    SceneTrack pad;
    pad.name = "Pad";
    pad.fx = {{SceneFxKind::lowPass, "Tone", {}, 0}};
    SceneTrack drums;
    drums.name = "Drums";
    drums.fx = {{SceneFxKind::gain, "Level", {}, 0}};
    scene.tracks = {pad, drums};
    scene.targets = {{"Pad", "Tone", "Cutoff", 0.2, 0.9, {}, {}},
                     {"Drums", "Level", "Gain", 0.0, 1.0, {0.25, 0.5}, {1.0, 3.0}}};
    scene.listener.goal = {0.5, 0.5};
    RunLog log;
    RenderRecord candidate;
    candidate.batch = 1;
    candidate.kind = "candidate";
    candidate.originalName = "candidate_1.wav";
    candidate.values = {0.5, 0.25};
    // Copied from the candidate, so batch and values are the same and only the kind and the file
    // name tell the two renders apart.
    RenderRecord settling = candidate;
    settling.kind = "settling check";
    settling.originalName = "probe_settling_1.wav";
    log.renders = {candidate, settling};
    // The first entry repeats the scene's own search, its weights 1 and 3 as shares 0.25 and 0.75.
    // The second narrows the cutoff and shifts the shares, so its row cannot be mistaken for the
    // first.
    log.batchSearches = {{1,
                          1,
                          {std::array<double, 2>{0.2, 0.9}, std::array<double, 2>{0.25, 0.5}},
                          {{}, {{0.25, 0.25}, {0.5, 0.75}}}},
                         {1,
                          2,
                          {std::array<double, 2>{0.4, 0.7}, std::array<double, 2>{0.25, 0.5}},
                          {{}, {{0.25, 0.6}, {0.5, 0.4}}}}};
    const std::string report = listenRunReport(scene, log, 1.0);
    // 20 Hz x 1000^0.5, and twice 0.25 as gain.
    EXPECT_NE(report.find("0.500 (632 Hz), 0.250 (-6.0 dB)"), std::string::npos) << report;
    const std::size_t batches = report.find("## Batches");
    const std::size_t settlingTable = report.find("The render probe's settling checks");
    ASSERT_NE(batches, std::string::npos);
    ASSERT_NE(settlingTable, std::string::npos);
    const std::size_t settlingRow = report.find("probe_settling_1.wav");
    EXPECT_GT(settlingRow, settlingTable) << "a settling check is not listed among the candidates";
    // Here 20 Hz x 1000^0.4 is 317 Hz and 20 Hz x 1000^0.7 is 2518 Hz. The target with pills lists
    // them with their shares in place of its range.
    EXPECT_NE(report.find("| 1 | 2 | range 0.400 (317 Hz) to 0.700 (2518 Hz) | pills 0.250 "
                          "(-6.0 dB) at 60 % 0.500 (0.0 dB) at 40 % |"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("only the goal's own setting sounds like the goal"), std::string::npos);
}

} // namespace
} // namespace tonvik::host
