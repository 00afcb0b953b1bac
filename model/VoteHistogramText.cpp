#include "model/VoteHistogramText.h"

#include "model/NumberText.h"
#include "model/VoteHistogramTextWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tonvik {

namespace {

// The white space of the classic locale, fixed here so that the process locale cannot
// change how a stored text splits.
constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Words separated by white space. Every word is taken whole, so "0.5x" is a bad number and
// not a number followed by a word.
class WordScanner {
  public:
    explicit WordScanner(std::string_view text) : text_(text) {}

    // The next word, or none at the end of the text.
    std::optional<std::string_view> word() {
        skipSpace();
        if (position_ == text_.size()) {
            return std::nullopt;
        }
        const std::size_t start = position_;
        while (position_ < text_.size() && !isSpace(text_[position_])) {
            ++position_;
        }
        return text_.substr(start, position_ - start);
    }

    // A quoted text (a backslash takes the next character as it is) or, when the next word
    // does not start with a double quote, that word. None when the quote is not closed or
    // something other than white space follows it.
    std::optional<std::string> quotedText() {
        skipSpace();
        if (position_ == text_.size() || text_[position_] != '"') {
            const auto plain = word();
            return plain ? std::optional<std::string>(*plain) : std::nullopt;
        }
        std::string result;
        for (++position_; position_ < text_.size(); ++position_) {
            char c = text_[position_];
            if (c == '"') {
                ++position_;
                if (position_ < text_.size() && !isSpace(text_[position_])) {
                    return std::nullopt;
                }
                return result;
            }
            if (c == '\\') {
                if (++position_ == text_.size()) {
                    break;
                }
                c = text_[position_];
            }
            result += c;
        }
        return std::nullopt;
    }

    std::optional<double> number() {
        const auto text = word();
        return text ? parseDouble(*text) : std::nullopt;
    }

    std::optional<std::int32_t> count() {
        const auto text = word();
        return text ? parseInteger<std::int32_t>(*text) : std::nullopt;
    }

    // Whether nothing but white space is left.
    bool atEnd() {
        skipSpace();
        return position_ == text_.size();
    }

  private:
    void skipSpace() {
        while (position_ < text_.size() && isSpace(text_[position_])) {
            ++position_;
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// The rules of a bin line: a finite position within 0..1 beyond the previous site's (if
// any), counts that are not negative and not all 0.
bool validSite(const TargetRowOutcomeSite& site, const TargetRowOutcomeSite* previous) {
    if (!std::isfinite(site.position) || site.position < 0.0 || site.position > 1.0 ||
        (previous != nullptr && !(site.position > previous->position))) {
        return false;
    }
    return site.green >= 0 && site.amber >= 0 && site.red >= 0 &&
           (site.green != 0 || site.amber != 0 || site.red != 0);
}

// Reads the numbers of a bin line and appends the site; false when they are unreadable or
// break the order and count rules.
bool readSite(WordScanner& scanner, std::vector<TargetRowOutcomeSite>& sites) {
    const auto position = scanner.number();
    const auto green = scanner.count();
    const auto amber = scanner.count();
    const auto red = scanner.count();
    if (!position || !green || !amber || !red) {
        return false;
    }
    const TargetRowOutcomeSite site{*position, *green, *amber, *red, std::nullopt};
    if (!validSite(site, sites.empty() ? nullptr : &sites.back())) {
        return false;
    }
    sites.push_back(site);
    return true;
}

bool storableSites(const std::vector<TargetRowOutcomeSite>& sites) {
    const TargetRowOutcomeSite* previous = nullptr;
    for (const TargetRowOutcomeSite& site : sites) {
        if (!validSite(site, previous) || (site.winner && !std::isfinite(*site.winner))) {
            return false;
        }
        previous = &site;
    }
    return true;
}

std::optional<VoteHistogramMap> readVoteHistograms(std::string_view text) {
    WordScanner scanner(text);
    VoteHistogramMap map;
    std::vector<TargetRowOutcomeSite>* sites = nullptr; // the current target's
    while (const auto word = scanner.word()) {
        if (*word == "end") {
            return scanner.atEnd() ? std::optional<VoteHistogramMap>(std::move(map)) : std::nullopt;
        }
        if (*word == "target") {
            auto id = scanner.quotedText();
            if (!id || id->empty()) {
                return std::nullopt;
            }
            const auto [entry, added] = map.try_emplace(std::move(*id));
            if (!added) {
                return std::nullopt;
            }
            sites = &entry->second;
        } else if (*word == "bin") {
            if (sites == nullptr || !readSite(scanner, *sites)) {
                return std::nullopt;
            }
        } else if (*word == "winner") {
            if (sites == nullptr || sites->empty() || sites->back().winner) {
                return std::nullopt;
            }
            const auto winner = scanner.number();
            if (!winner || !std::isfinite(*winner)) {
                return std::nullopt;
            }
            sites->back().winner = *winner;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt; // "end" is missing
}

} // namespace

bool voteHistogramsStorable(const VoteHistogramMap& map) {
    return std::all_of(map.begin(), map.end(), [](const auto& entry) {
        return !entry.first.empty() && storableSites(entry.second);
    });
}

std::string serializeVoteHistograms(const VoteHistogramMap& map) {
    return VoteHistogramTextWriter().write(map);
}

VoteHistogramMap deserializeVoteHistograms(std::string_view text) {
    return readVoteHistograms(text).value_or(VoteHistogramMap{});
}

bool voteHistogramsTextReadable(std::string_view text) {
    return text.empty() || readVoteHistograms(text).has_value();
}

} // namespace tonvik
