/*
 * Turns a Level Target request into its stored text and back. Both directions use the same checks
 * on the numbers, so a value the reader would refuse for its range is not written. The checks take
 * optional values, so a missing number and one that did not parse fail in the same way.
 */
#include "reaper/projectstate/LevelTargetText.h"

#include "model/NumberText.h"
#include "reaper/ReaperValueText.h"

#include <cmath>
#include <vector>

namespace tonvik {

namespace {

constexpr std::string_view kHeader = "optimizer_level_target_v1";
constexpr double kLoudnessMinimum = -35.0;
constexpr double kLoudnessMaximum = -3.0;

// Both limits are allowed: -35 and -3 pass, -35.1 and -2.9 do not.
bool validLoudness(const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value >= kLoudnessMinimum &&
           *value <= kLoudnessMaximum;
}

// Equal ends are a valid range, such as -14 to -14; -10 to -14 is not.
bool validRange(const std::optional<double>& minimum, const std::optional<double>& maximum) {
    return validLoudness(minimum) && validLoudness(maximum) && *minimum <= *maximum;
}

// There is no lower limit, so the finite check is what keeps minus infinity out.
bool validCeiling(const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value <= 0.0;
}

// The words are views into the given text, which must outlive them. Runs of spaces give no empty
// words.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSpace(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at])) {
            ++at;
        }
        if (at > start) {
            found.push_back(text.substr(start, at - start));
        }
    }
    return found;
}

// Each value gets a tab before it, and no line break ends the text.
std::string withValues(std::string_view mode, std::initializer_list<double> values) {
    std::string text(kHeader);
    text += '\n';
    text += mode;
    for (const double value : values) {
        text += '\t';
        appendDouble(text, value);
    }
    return text;
}

} // namespace

std::optional<std::string>
serializeCandidateAppliedGainRequest(const CandidateAppliedGainRequest& request) {
    switch (request.mode) {
    case CandidateAppliedGainMode::off:
        // Numbers left in a request that is off are not checked or stored.
        return withValues("off", {});
    case CandidateAppliedGainMode::lufsIExact:
        if (!validLoudness(request.lufsIExactTarget)) {
            return std::nullopt;
        }
        return withValues("lufs_i_exact", {*request.lufsIExactTarget});
    case CandidateAppliedGainMode::lufsIRange:
        if (!validRange(request.lufsIRangeMinimum, request.lufsIRangeMaximum)) {
            return std::nullopt;
        }
        return withValues("lufs_i_range", {*request.lufsIRangeMinimum, *request.lufsIRangeMaximum});
    case CandidateAppliedGainMode::truePeakCeiling:
        if (!validCeiling(request.truePeakCeiling)) {
            return std::nullopt;
        }
        return withValues("true_peak_ceiling", {*request.truePeakCeiling});
    }
    // Reached by a mode that none of the cases names; such a request is not stored.
    return std::nullopt;
}

std::optional<CandidateAppliedGainRequest>
deserializeCandidateAppliedGainRequestChecked(std::string_view text) {
    const std::size_t lineEnd = text.find('\n');
    // The first line must equal the header exactly, and a header without a line break after it is
    // refused.
    if (lineEnd == std::string_view::npos || text.substr(0, lineEnd) != kHeader) {
        return std::nullopt;
    }
    const std::vector<std::string_view> tokens = words(text.substr(lineEnd + 1));
    if (tokens.empty()) {
        return std::nullopt;
    }
    std::vector<std::optional<double>> values;
    // A word that is no number stays in the list as an empty value, so the count still holds:
    // "lufs_i_exact abc" has one value and fails its check, and "off abc" fails because off takes
    // none.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        values.push_back(parseDouble(tokens[i]));
    }
    CandidateAppliedGainRequest request;
    // The default request is returned as it is, so its default mode has to stay off.
    if (tokens[0] == "off" && values.empty()) {
        return request;
    }
    if (tokens[0] == "lufs_i_exact" && values.size() == 1 && validLoudness(values[0])) {
        request.mode = CandidateAppliedGainMode::lufsIExact;
        request.lufsIExactTarget = values[0];
        return request;
    }
    if (tokens[0] == "lufs_i_range" && values.size() == 2 && validRange(values[0], values[1])) {
        request.mode = CandidateAppliedGainMode::lufsIRange;
        request.lufsIRangeMinimum = values[0];
        request.lufsIRangeMaximum = values[1];
        return request;
    }
    if (tokens[0] == "true_peak_ceiling" && values.size() == 1 && validCeiling(values[0])) {
        request.mode = CandidateAppliedGainMode::truePeakCeiling;
        request.truePeakCeiling = values[0];
        return request;
    }
    return std::nullopt;
}

CandidateAppliedGainRequest deserializeCandidateAppliedGainRequest(std::string_view text) {
    // The caller cannot tell a stored off from a damaged text here; the checked reader can.
    return deserializeCandidateAppliedGainRequestChecked(text).value_or(
        CandidateAppliedGainRequest{});
}

} // namespace tonvik
