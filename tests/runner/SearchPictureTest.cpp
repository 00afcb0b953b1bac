// search.svg rings the applied winner's own render, wherever it lies, and wraps a long title;
// the scene's names are written as text, never as markup.

#include "runner/RunReport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace tonvik::host {
namespace {

RenderRecord render(std::int32_t batch, const char* kind, double value, std::int32_t votes) {
    RenderRecord record;
    record.batch = batch;
    record.kind = kind;
    record.values = {value};
    record.votesWon = votes;
    return record;
}

ListenScene scene(const std::string& name) {
    ListenScene scene;
    scene.name = name;
    scene.targets = {{"Pad", "Tone", "Cutoff", 0.2, 0.9, {}, {}}};
    scene.listener.goal = {0.5};
    return scene;
}

// The circles drawn at the height of the value: (cx, r, stroke or fill).
std::vector<std::string> circlesAt(const std::string& svg, const std::string& cy) {
    std::vector<std::string> found;
    const std::regex circle("<circle cx='([0-9.]+)' cy='" + cy + "' r='[0-9.]+' (fill|stroke)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle);
         it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

TEST(SearchPicture, RingsTheWinnersOwnRender) {
    RunLog log;
    log.renders = {render(1, "Before", 0.4, 0),          render(1, "candidate", 0.3, 1),
                   render(1, "candidate", 0.62, 2),      render(2, "candidate", 0.55, 0),
                   render(2, "settling check", 0.62, 0), render(3, "candidate", 0.7, 0)};
    log.winnerValues = {0.62};
    const std::string svg = searchPicture(scene("Pad"), log);
    // At 0.62: the winner's dot in batch 1 and the ring around it, the settling check left out.
    const std::vector<std::string> at = circlesAt(svg, "133.6");
    ASSERT_EQ(at.size(), 2u) << svg;
    EXPECT_EQ(at[0], at[1]) << "the ring stands where the winner's render is";
    EXPECT_NE(svg.find("stroke='#cc0000'"), std::string::npos);
}

TEST(SearchPicture, WrapsALongTitleAndWritesNamesAsText) {
    const std::string name = "A scene whose name runs on and on <past> the width of the picture "
                             "& well beyond it, as a user's may";
    RunLog log;
    log.renders = {render(1, "candidate", 0.3, 0)};
    const std::string svg = searchPicture(scene(name), log);
    const std::regex title("<text x='70' y='[0-9.]+' font-size='16' font-weight='bold'>([^<]*)<");
    std::string joined;
    int lines = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title);
         it != std::sregex_iterator(); ++it) {
        const std::string line = (*it)[1];
        EXPECT_LE(line.size(), 80u + 12u) << line; // the escapes lengthen the text, not the line
        joined += (joined.empty() ? "" : " ") + line;
        ++lines;
    }
    EXPECT_EQ(lines, 2) << svg;
    EXPECT_EQ(joined, "Search: A scene whose name runs on and on &lt;past&gt; the width of the "
                      "picture &amp; well beyond it, as a user&apos;s may");
}

} // namespace
} // namespace tonvik::host
