/*
 * Reduces the state text of a track or an item to a comparable form in one pass over its lines.
 * renderContextChunk feeds each line to a ChunkNormaliser, which keeps a stack of the open blocks
 * and picks the rules by where the line lies: in the root, an FX chain or an envelope. A rule
 * drops the line, rewrites it or lets it through to the output. Two things are held back: mixer
 * lines until the track closes, and an FX entry from its BYPASS line to its WAK line. The text is
 * handed out only when every block and entry has closed.
 */
#include "reaper/render/ReaperRenderContextChunk.h"

#include <algorithm>
#include <array>
#include <map>

namespace tonvik {

namespace {

// The order here has no effect on the output, since trackChild sorts these lines by token.
constexpr std::array<std::string_view, 9> kMixerFields = {"VOLPAN",  "PANLAW",   "PANLAWFLAGS",
                                                          "PANMODE", "MAINSEND", "AUXRECV",
                                                          "IPHASE",  "NCHAN",    "ISBUS"};
// Compared with the first word of lines directly inside the track; the same word in a nested block
// is kept.
constexpr std::array<std::string_view, 12> kTrackUiTokens = {
    "NAME",      "PEAKCOL",   "TRACKHEIGHT", "BUSCOMP", "NCHAN_UI", "SEL",
    "SHOWINMIX", "SHOWINTCP", "TCPW",        "MCPW",    "LAYOUTS",  "P_EXT"};
constexpr std::array<std::string_view, 6> kItemUiTokens = {"SEL",       "NAME",  "COLOR",
                                                           "TAKECOLOR", "GROUP", "SNAPOFFS"};
// Matched against the whole line, so a LOCK line with another value stays in the text.
constexpr std::array<std::string_view, 3> kItemUiLines = {"LOCK 1", "LOCK 0", "IMGRESOURCEFLAGS 8"};
constexpr std::array<std::string_view, 6> kFxWindowTokens = {"SHOW",     "LASTSEL", "DOCKED",
                                                             "FLOATPOS", "FLOAT",   "FXSEL"};
constexpr std::array<std::string_view, 2> kEnvelopeUiTokens = {"VIS", "LANEHEIGHT"};
// Spelled with the bracket because the tag stack stores tokens that way. Points of envelopes
// outside this list pass through verbatim.
constexpr std::array<std::string_view, 7> kStandardPointEnvelopes = {
    "<VOLENV", "<VOLENV2", "<VOLENV3", "<PANENV", "<PANENV2", "<PANENV3", "<PARMENV"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !isBlank(line[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

// What follows the line's first `count` words, verbatim (leading blanks included).
std::string_view afterWords(std::string_view line, int count) {
    std::size_t at = 0;
    for (int word = 0; word < count; ++word) {
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        while (at < line.size() && !isBlank(line[at])) {
            ++at;
        }
    }
    // For "MUTESOLO 1 0 0" and a count of 3 the cursor stops after the first 0, which leaves " 0".
    // A line with too few words gives an empty view.
    return line.substr(at);
}

class ChunkNormaliser {
  public:
    ChunkNormaliser(bool track, const std::vector<std::string>& normStageFxGuids)
        : track_(track), rootTag_(track ? "<TRACK" : "<ITEM"), normStages_(normStageFxGuids) {}

    // False when the chunk cannot be normalised.
    bool line(std::string_view text);
    std::optional<std::string> result() const;

  private:
    // A handled line bypasses the tag stack as well as the output, so a rule may return it only
    // for lines that open or close no block.
    enum class Step { handled, emit, fail };

    void emit(std::string_view text);
    void emitAndTrack(std::string_view text, std::string_view token, bool closing);
    void skipLine(std::string_view token, bool closing);
    Step trackChild(std::string_view text, std::string_view token, bool closing);
    Step itemChild(std::string_view text, std::string_view token) const;
    Step fxChainLine(std::string_view text, std::string_view token);
    Step envelopeLine(std::string_view text, std::string_view token);

    bool track_;
    std::string_view rootTag_;
    // Refers to the caller's list, which must outlive the normaliser.
    const std::vector<std::string>& normStages_;
    // Open blocks, outermost first; a size of 1 means the line lies directly inside the root.
    std::vector<std::string> tags_;
    // Stack size at which the skipped block was opened, counting that block; 0 while nothing is
    // skipped.
    std::size_t skipDepth_ = 0;
    bool rootSeen_ = false;
    std::optional<std::string> pendingFx_;
    std::string pendingFxGuid_;
    // Keyed by token, which gives the sorting; lines with the same token stay in the order they
    // came.
    std::map<std::string, std::string, std::less<>> mixerLines_;
    std::string output_;
};

void ChunkNormaliser::emit(std::string_view text) {
    // Lines of an open FX entry, nested blocks included, gather apart so that WAK can still
    // replace them as a whole.
    std::string& target = pendingFx_ ? *pendingFx_ : output_;
    target.append(text);
    target += '\n';
}

void ChunkNormaliser::emitAndTrack(std::string_view text, std::string_view token, bool closing) {
    emit(text);
    if (text.starts_with('<')) {
        tags_.emplace_back(token);
    } else if (closing) {
        tags_.pop_back();
    }
}

void ChunkNormaliser::skipLine(std::string_view token, bool closing) {
    if (token.starts_with('<')) {
        tags_.emplace_back(token);
    } else if (closing) {
        tags_.pop_back();
    }
    // A block opened at depth 2 is over once its own tag is popped and the size falls to 1; blocks
    // nested in it only go deeper.
    if (tags_.size() < skipDepth_) {
        skipDepth_ = 0;
    }
}

bool ChunkNormaliser::line(std::string_view text) {
    // Indentation and a trailing carriage return are stripped, so they never make two chunks
    // differ. Blank lines are accepted anywhere, even outside the root.
    const std::size_t first = text.find_first_not_of("\t\r ");
    if (first == std::string_view::npos) {
        return true;
    }
    text.remove_prefix(first);
    if (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    const std::string_view token = text.substr(0, text.find_first_of("\t "));
    const bool closing = text == ">";
    if (tags_.empty()) {
        // Only the root tag may come first, and once the root has closed any further text fails
        // the chunk.
        if (rootSeen_ || token != rootTag_ || closing) {
            return false;
        }
        rootSeen_ = true;
        emitAndTrack(text, token, closing);
        return true;
    }
    // Must come before the other rules, or lines inside a skipped item would be read as state of
    // the track.
    if (skipDepth_ > 0) {
        skipLine(token, closing);
        return true;
    }
    if (tags_.size() == 1 &&
        (track_ ? token == "<ITEM" || token == "<FXCHAIN_REC" : token == "<NOTES")) {
        // Pushed without being emitted, and before the depth is taken, so that the block's own
        // closing line ends the skip.
        tags_.emplace_back(token);
        skipDepth_ = tags_.size();
        return true;
    }
    Step step = Step::emit;
    if (tags_.size() == 1) {
        step = track_ ? trackChild(text, token, closing) : itemChild(text, token);
    } else if (tags_.back() == "<FXCHAIN") {
        step = fxChainLine(text, token);
    } else if (tags_.back().find("ENV") != std::string::npos) {
        step = envelopeLine(text, token);
    }
    if (step == Step::emit) {
        emitAndTrack(text, token, closing);
    }
    return step != Step::fail;
}

ChunkNormaliser::Step ChunkNormaliser::trackChild(std::string_view text, std::string_view token,
                                                  bool closing) {
    // Only this exact line goes; LANEREC with other numbers is kept.
    if (text == "LANEREC -1 -1 -1 0") {
        return Step::handled;
    }
    if (canonicalMixerField(token)) {
        std::string& lines = mixerLines_[std::string(token)];
        lines.append(text);
        lines += '\n';
        return Step::handled;
    }
    if (closing) {
        // Written just before the closing line, in token order: NCHAN comes out ahead of VOLPAN
        // even if it was read after it.
        for (const auto& [key, lines] : mixerLines_) {
            output_ += lines;
        }
        mixerLines_.clear();
        return Step::emit;
    }
    if (contains(kTrackUiTokens, token) || token == "HWOUT") {
        return Step::handled;
    }
    if (token == "MUTESOLO") {
        // Drops the first two values and keeps the rest: "MUTESOLO 1 0 0" becomes "MUTESOLO 0".
        emit("MUTESOLO" + std::string(afterWords(text, 3)));
        return Step::handled;
    }
    return Step::emit;
}

ChunkNormaliser::Step ChunkNormaliser::itemChild(std::string_view text,
                                                 std::string_view token) const {
    return contains(kItemUiTokens, token) || contains(kItemUiLines, text) ? Step::handled
                                                                          : Step::emit;
}

ChunkNormaliser::Step ChunkNormaliser::fxChainLine(std::string_view text, std::string_view token) {
    if (contains(kFxWindowTokens, token)) {
        return Step::handled;
    }
    if (token == "BYPASS") {
        // A second BYPASS before WAK means the entries do not nest, which fails the whole chunk.
        if (pendingFx_) {
            return Step::fail;
        }
        pendingFx_ = std::string(text) + '\n';
        return Step::handled;
    }
    if (!pendingFx_) {
        return Step::emit;
    }
    if (token == "FXID") {
        const std::vector<std::string_view> words = wordsOf(text);
        pendingFxGuid_ = words.size() > 1 ? std::string(words[1]) : std::string();
        return Step::emit;
    }
    // WAK ends the entry. For a listed GUID one line replaces everything gathered since BYPASS,
    // yet it lands at the same place among the other entries.
    if (token == "WAK") {
        std::string entry = std::move(*pendingFx_);
        entry.append(text);
        entry += '\n';
        const bool normStage =
            std::find(normStages_.begin(), normStages_.end(), pendingFxGuid_) != normStages_.end();
        output_ += normStage ? "NORM_STAGE " + pendingFxGuid_ + "\n" : entry;
        pendingFx_.reset();
        pendingFxGuid_.clear();
        return Step::handled;
    }
    return Step::emit;
}

// Point selection (the second word after the shape) is left out; short points are padded.
ChunkNormaliser::Step ChunkNormaliser::envelopeLine(std::string_view text, std::string_view token) {
    if (contains(kEnvelopeUiTokens, token)) {
        return Step::handled;
    }
    if (token != "PT" || !contains(kStandardPointEnvelopes, tags_.back())) {
        return Step::emit;
    }
    std::vector<std::string_view> words = wordsOf(text);
    if (words.size() < 4) {
        return Step::fail;
    }
    // Padding comes first so that index 5 exists: "PT 2 0.5 0 0 1" ends up as "PT 2 0.5 0 0 0 0
    // 0". Words past the eighth are kept.
    while (words.size() < 8) {
        words.emplace_back("0");
    }
    words[5] = "0";
    std::string point;
    for (const std::string_view word : words) {
        if (!point.empty()) {
            point += ' ';
        }
        point.append(word);
    }
    emit(point);
    return Step::handled;
}

std::optional<std::string> ChunkNormaliser::result() const {
    // An FX chain that closes before its WAK line leaves the entry pending and is refused here, as
    // is a chunk cut off inside a block.
    if (!tags_.empty() || pendingFx_ || output_.empty()) {
        return std::nullopt;
    }
    return output_;
}

} // namespace

bool canonicalMixerField(std::string_view key) {
    return contains(kMixerFields, key);
}

std::optional<std::string> renderContextChunk(std::string_view chunk, bool track,
                                              const std::vector<std::string>& normStageFxGuids) {
    ChunkNormaliser normaliser(track, normStageFxGuids);
    while (!chunk.empty()) {
        const std::size_t end = chunk.find('\n');
        if (!normaliser.line(chunk.substr(0, end))) {
            return std::nullopt;
        }
        // The last line may lack its newline; the rest of the text is then taken and the loop
        // ends.
        chunk.remove_prefix(end == std::string_view::npos ? chunk.size() : end + 1);
    }
    return normaliser.result();
}

} // namespace tonvik
