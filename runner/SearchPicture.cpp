// search.svg: one panel per target. Across, the batches of the applied run (and the run ended
// with Keep Before); up, the target's value. The range searched is shaded (the one the project
// held, or else the span the applied run's candidates were rendered over); a discrete target's
// pills are bands instead, each as thick as its share. The hidden goal is a green dashed line
// (one of the settings the listener hears as the goal: with the centroid there are many, and
// band levels may have more than one), Before (of
// the first run) a grey line, each candidate and Before render a dot that grows with the votes
// it won, and the applied winner's own render a red ring. The render probe's settling checks are
// left out. A long title is wrapped.

#include "runner/RunReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace tonvik::host {

namespace {

constexpr double kWidth = 760.0;
constexpr double kPanelHeight = 220.0;
constexpr double kLeft = 70.0;
constexpr double kRight = 30.0;
constexpr double kTop = 50.0;
constexpr double kPanelGap = 50.0;
constexpr double kTitleLine = 20.0;
constexpr std::size_t kTitleCharacters = 80; // at 16 px, about what the width holds

std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Text as SVG holds it: the scene's names are the user's.
std::string xmlText(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The title in lines of whole words, each within the width (a word longer than a line is cut).
std::vector<std::string> titleLines(const std::string& title) {
    std::vector<std::string> lines(1);
    std::istringstream words(title);
    std::string word;
    while (words >> word) {
        for (; word.size() > kTitleCharacters; word.erase(0, kTitleCharacters)) {
            lines.push_back(word.substr(0, kTitleCharacters));
        }
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > kTitleCharacters) {
            lines.emplace_back();
        }
        lines.back() += (lines.back().empty() ? "" : " ") + word;
    }
    if (lines.front().empty() && lines.size() > 1) {
        lines.erase(lines.begin());
    }
    return lines;
}

// The applied winner's own render: the last of the applied run's candidates rendered with its
// values; none when no render holds them.
std::optional<std::size_t> winnerRender(const RunLog& log) {
    std::optional<std::size_t> found;
    for (std::size_t r = 0; r < log.renders.size() && !log.winnerValues.empty(); ++r) {
        const RenderRecord& render = log.renders[r];
        if (render.run == 1 && render.kind == "candidate" &&
            render.values.size() == log.winnerValues.size() &&
            std::equal(render.values.begin(), render.values.end(), log.winnerValues.begin(),
                       [](double a, double b) { return std::abs(a - b) <= 1e-6; })) {
            found = r;
        }
    }
    return found;
}

// A tick's label: two decimals, so 0.25 reads as it is.
std::string tickLabel(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The search range the project held for the target; without it, the lowest and highest value
// of the target among the applied run's candidate renders.
std::pair<double, double> searchedSpan(const RunLog& log, std::size_t k) {
    if (k < log.searchedRanges.size()) {
        return {log.searchedRanges[k][0], log.searchedRanges[k][1]};
    }
    double low = 1.0;
    double high = 0.0;
    for (const RenderRecord& render : log.renders) {
        if (render.run == 1 && render.kind == "candidate" && k < render.values.size()) {
            low = std::min(low, render.values[k]);
            high = std::max(high, render.values[k]);
        }
    }
    return {low, std::max(low, high)};
}

// A discrete target searches only its pills: a band across at each, as thick as its share of
// the weight, labelled with the share at the right.
template <typename Y>
void pillBands(std::ostringstream& out, const std::vector<SearchedPill>& pills, double right,
               const Y& y) {
    for (const SearchedPill& pill : pills) {
        const double thickness = 4.0 + 16.0 * pill.share;
        out << "<rect x='" << kLeft << "' y='" << num(y(pill.value) - thickness / 2.0)
            << "' width='" << num(right - kLeft) << "' height='" << num(thickness)
            << "' fill='#e8f0fb' stroke='#b7cbe8'/>\n";
        char share[32];
        std::snprintf(share, sizeof share, "%.0f %%", 100.0 * pill.share);
        out << "<text x='" << num(right + 4) << "' y='" << num(y(pill.value) + 4)
            << "' font-size='10' fill='#3465a4'>" << share << "</text>\n";
    }
}

// The columns: run 1's batches, then run 2's.
int columnOf(const RenderRecord& render, std::int32_t firstRunBatches) {
    return render.run == 1 ? render.batch : firstRunBatches + render.batch;
}

void panel(std::ostringstream& out, const ListenScene& scene, const RunLog& log, std::size_t k,
           int columns, std::int32_t firstRunBatches, double firstTop) {
    const double top = firstTop + static_cast<double>(k) * (kPanelHeight + kPanelGap);
    const double plotWidth = kWidth - kLeft - kRight;
    const auto x = [&](double column) {
        return kLeft + plotWidth * (column - 0.5) / static_cast<double>(columns);
    };
    const auto y = [&](double value) { return top + kPanelHeight * (1.0 - value); };
    const SceneTarget& target = scene.targets[k];
    out << "<text x='" << kLeft << "' y='" << num(top - 10)
        << "' font-size='14' font-weight='bold'>"
        << xmlText(target.track + " / " + target.fx + " / " + target.parameter)
        << (target.discrete() ? " (pills: the values searched)" : "") << "</text>\n";
    out << "<rect x='" << kLeft << "' y='" << num(top) << "' width='" << num(plotWidth)
        << "' height='" << num(kPanelHeight) << "' fill='white' stroke='#888'/>\n";
    if (target.discrete()) {
        pillBands(out, searchedPills(scene, log, k), kLeft + plotWidth, y);
    } else {
        const auto [low, high] = searchedSpan(log, k);
        out << "<rect x='" << kLeft << "' y='" << num(y(high)) << "' width='" << num(plotWidth)
            << "' height='" << num(y(low) - y(high)) << "' fill='#e8f0fb'/>\n";
    }
    for (const double tick : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        out << "<text x='" << num(kLeft - 8) << "' y='" << num(y(tick) + 4)
            << "' font-size='11' text-anchor='end'>" << tickLabel(tick) << "</text>\n";
    }
    for (int column = 1; column <= columns; ++column) {
        const bool second = column > firstRunBatches;
        out << "<text x='" << num(x(column)) << "' y='" << num(top + kPanelHeight + 16)
            << "' font-size='11' text-anchor='middle'>"
            << (second ? "run 2 batch " + std::to_string(column - firstRunBatches)
                       : "batch " + std::to_string(column))
            << "</text>\n";
    }
    if (k < log.beforeValues.size()) {
        out << "<line x1='" << kLeft << "' x2='" << num(kLeft + plotWidth) << "' y1='"
            << num(y(log.beforeValues[k])) << "' y2='" << num(y(log.beforeValues[k]))
            << "' stroke='#999' stroke-width='1.5'/>\n";
    }
    const double goal = scene.listener.goal[k];
    out << "<line x1='" << kLeft << "' x2='" << num(kLeft + plotWidth) << "' y1='" << num(y(goal))
        << "' y2='" << num(y(goal)) << "' stroke='#2a9d3a' stroke-width='2' "
        << "stroke-dasharray='6 4'/>\n";
    // Spread a batch's dots a little across its column so equal values stay visible.
    const auto renderX = [&](std::size_t r) {
        const double spread = static_cast<double>(r % 7) / 6.0 - 0.5;
        return x(columnOf(log.renders[r], firstRunBatches) + 0.5 * spread);
    };
    for (std::size_t r = 0; r < log.renders.size(); ++r) {
        const RenderRecord& render = log.renders[r];
        if (k >= render.values.size() || render.kind == "settling check") {
            continue;
        }
        const bool before = render.kind == "Before";
        out << "<circle cx='" << num(renderX(r)) << "' cy='" << num(y(render.values[k])) << "' r='"
            << num(3.0 + 2.0 * render.votesWon) << "' fill='" << (before ? "#bbb" : "#3465a4")
            << "' fill-opacity='0.75'/>\n";
    }
    if (const std::optional<std::size_t> winner = winnerRender(log);
        winner && k < log.winnerValues.size()) {
        out << "<circle cx='" << num(renderX(*winner)) << "' cy='" << num(y(log.winnerValues[k]))
            << "' r='" << num(6.0 + 2.0 * log.renders[*winner].votesWon)
            << "' fill='none' stroke='#cc0000' stroke-width='2.5'/>\n";
    }
}

} // namespace

std::string searchPicture(const ListenScene& scene, const RunLog& log) {
    std::int32_t firstRunBatches = 1;
    std::int32_t secondRunBatches = 0;
    for (const RenderRecord& render : log.renders) {
        (render.run == 1 ? firstRunBatches : secondRunBatches) =
            std::max(render.run == 1 ? firstRunBatches : secondRunBatches, render.batch);
    }
    const int columns = firstRunBatches + secondRunBatches;
    const std::vector<std::string> title = titleLines("Search: " + scene.name);
    const double firstTop = kTop + kTitleLine * static_cast<double>(title.size() - 1);
    const double height =
        firstTop + static_cast<double>(scene.targets.size()) * (kPanelHeight + kPanelGap) + 40.0;
    std::ostringstream out;
    out << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kWidth << "' height='"
        << num(height) << "' font-family='sans-serif'>\n";
    out << "<rect width='100%' height='100%' fill='#fafafa'/>\n";
    for (std::size_t line = 0; line < title.size(); ++line) {
        out << "<text x='" << kLeft << "' y='" << num(24.0 + kTitleLine * static_cast<double>(line))
            << "' font-size='16' font-weight='bold'>" << xmlText(title[line]) << "</text>\n";
    }
    const double legend = height - 18.0;
    out << "<circle cx='" << kLeft << "' cy='" << num(legend) << "' r='5' fill='#3465a4'/>"
        << "<text x='" << num(kLeft + 10) << "' y='" << num(legend + 4)
        << "' font-size='11'>candidate (larger: more votes won)</text>\n";
    out << "<circle cx='" << num(kLeft + 230) << "' cy='" << num(legend)
        << "' r='5' fill='#bbb'/><text x='" << num(kLeft + 240) << "' y='" << num(legend + 4)
        << "' font-size='11'>Before render</text>\n";
    out << "<line x1='" << num(kLeft + 330) << "' x2='" << num(kLeft + 360) << "' y1='"
        << num(legend) << "' y2='" << num(legend)
        << "' stroke='#2a9d3a' stroke-width='2' stroke-dasharray='6 4'/><text x='"
        << num(kLeft + 366) << "' y='" << num(legend + 4)
        << "' font-size='11'>hidden goal</text>\n";
    out << "<line x1='" << num(kLeft + 450) << "' x2='" << num(kLeft + 480) << "' y1='"
        << num(legend) << "' y2='" << num(legend) << "' stroke='#999' stroke-width='1.5'/><text x='"
        << num(kLeft + 486) << "' y='" << num(legend + 4)
        << "' font-size='11'>Before (run 1)</text>\n";
    out << "<circle cx='" << num(kLeft + 600) << "' cy='" << num(legend)
        << "' r='7' fill='none' stroke='#cc0000' stroke-width='2.5'/><text x='" << num(kLeft + 612)
        << "' y='" << num(legend + 4) << "' font-size='11'>winner</text>\n";
    for (std::size_t k = 0; k < scene.targets.size(); ++k) {
        panel(out, scene, log, k, std::max(columns, 1), firstRunBatches, firstTop);
    }
    out << "</svg>\n";
    return out.str();
}

} // namespace tonvik::host
