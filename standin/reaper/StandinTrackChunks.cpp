// Track state chunks of the simulated host, in the layout of REAPER's project files: the
// track's lines, its FX chain (its window lines, then each FX from its "BYPASS" line: the
// plug-in block, a JSFX's "<JS_SER" block, the FX's window lines, "FXID", the FX's envelopes,
// "WAK"), its record-input FX chain, its other envelopes and its items.
//
// A chunk written back applies the name, volume, pan, mute, solo, phase, the other track
// lines, and each FX's bypass and serialised state; its envelope, record-input and item
// blocks and its window lines are not read. The FX must be the track's own, in order, by
// FXID. Anything else it cannot read refuses the whole chunk, changing nothing.

#include "standin/reaper/StandinEnvelopes.h"
#include "standin/reaper/StandinItemChunks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

namespace tonvik::standin {

namespace {

// The track keeps its envelopes in one flat list, and this picks out those carrying the GUID of
// this FX. trackChunk writes the ones without an FX GUID, so no envelope appears in both places.
std::string fxEnvelopeBlocks(const ReaperStandin& host, MediaTrack* track, const Fx& fx) {
    std::string text;
    for (const TrackEnvelope* envelope : track->envelopes) {
        if (envelope->fxGuid && sameGuid(*envelope->fxGuid, fx.guid)) {
            text += envelopeChunkText(host, *envelope);
        }
    }
    return text;
}

// Declared ahead because fxText and this function call each other when containers nest.
std::string fxChainItems(const ReaperStandin& host, MediaTrack* track,
                         const std::vector<Fx>& chain);

std::string fxText(const ReaperStandin& host, MediaTrack* track, const Fx& fx) {
    // The flag is inverted: an enabled FX writes "BYPASS 0". readFxChain turns it back by testing
    // for 0.
    std::string text = "BYPASS " + std::string(fx.enabled ? "0" : "1") + " 0 0\n";
    if (fx.container) {
        // The children go inside the container's own block. readFxChain does not descend into it,
        // so on the way back a container counts as one FX, matching its single entry in the
        // track's list.
        text += "<CONTAINER Container " + chunkQuoted(fx.name) + " \"\"\n" +
                fxChainItems(host, track, fx.children) + ">\n";
    } else if (fx.type == "JS") {
        text += "<JS " + chunkQuoted(fx.ident) + " \"\"\n0 - - - - - - - - - - - - - - - -\n>\n";
    } else {
        text += "<" + fx.type + " " + chunkQuoted(fx.name) + " " + chunkQuoted(fx.ident) +
                " 0 \"\" 0\n>\n";
    }
    if (fx.serializedState) {
        text += "<JS_SER\n" + *fx.serializedState + "\n>\n";
    }
    for (const std::string& line : fx.windowLines) {
        text += line + "\n";
    }
    return text + "FXID " + host.guidText(fx.guid) + "\n" + fxEnvelopeBlocks(host, track, fx) +
           "WAK 0 0\n";
}

std::string fxChainItems(const ReaperStandin& host, MediaTrack* track,
                         const std::vector<Fx>& chain) {
    std::string text;
    for (const Fx& fx : chain) {
        text += fxText(host, track, fx);
    }
    return text;
}

std::string trackChunk(const ReaperStandin& host, MediaTrack* track) {
    // Not const, because operator[] adds a missing key with the value 0. Such a key is written as
    // 0 and stays in the track's map afterwards.
    std::map<std::string, double>& info = track->info;
    std::string text = "<TRACK " + host.guidText(track->guid) + "\nNAME " +
                       chunkQuoted(track->name) + "\nVOLPAN " + chunkNumber(info["D_VOL"]) + " " +
                       chunkNumber(info["D_PAN"]) + " -1 -1 1\nMUTESOLO " +
                       chunkNumber(info["B_MUTE"]) + " " + chunkNumber(info["I_SOLO"]) +
                       " 0\nIPHASE " + chunkNumber(info["B_PHASE"]) + "\n";
    // Written back verbatim; readTrack gathers the same lines again as those it has no key for.
    for (const std::string& line : track->uiLines) {
        text += line + "\n";
    }
    if (!track->fx.empty()) {
        text += "<FXCHAIN\n";
        for (const std::string& line : track->fxChainWindowLines) {
            text += line + "\n";
        }
        text += fxChainItems(host, track, track->fx) + ">\n";
    }
    // The master's monitoring FX are not part of the project.
    if (!track->master && !track->inputFx.empty()) {
        text += "<FXCHAIN_REC\n" + fxChainItems(host, track, track->inputFx) + ">\n";
    }
    for (const TrackEnvelope* envelope : track->envelopes) {
        if (!envelope->fxGuid) {
            text += envelopeChunkText(host, *envelope);
        }
    }
    for (MediaItem* item : track->items) {
        text += itemChunkText(*item);
    }
    return text + ">\n";
}

bool getTrackStateChunk(MediaTrack* track, char* chunk, int size, bool) {
    StandinCall call("GetTrackStateChunk");
    if (call.failed() || !call.host().trackAlive(track) || chunk == nullptr || size <= 0) {
        return false;
    }
    std::string text = trackChunk(call.host(), track);
    // The filter runs before the size check, so the length measured is that of the text actually
    // handed out.
    if (call.host().trackChunkFilter) {
        text = call.host().trackChunkFilter(text);
    }
    // Equality fails too, because the terminator needs a byte: a text of 100 characters needs a
    // size of 101. A chunk that does not fit is refused whole, as a truncated one could not be
    // parsed.
    if (text.size() >= static_cast<std::size_t>(size)) {
        return false;
    }
    copyToBuffer(text, chunk, size);
    return true;
}

// A chunk as a tree: each line, and under a line opening a block ("<...") the block's lines.
struct ChunkNode {
    std::string line; // without surrounding white space
    // Blank lines are dropped during parsing, so a node in the tree has at least one word and the
    // readers call front() without checking.
    std::vector<std::string> words;
    std::vector<ChunkNode> children;
};

std::string trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// Splits at white space, keeping a quoted run as one word without its quotes, where a backslash
// takes the next character literally. NAME "a \"b\" c" gives two words, NAME and a "b" c. An empty
// pair of quotes still gives an empty word, so later words keep their positions.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = line.find_first_not_of(" \t\r");
    while (at != std::string::npos) {
        std::string word;
        if (line[at] == '"') {
            for (++at; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\' && at + 1 < line.size()) {
                    ++at;
                }
                word += line[at];
            }
            ++at;
        } else {
            const std::size_t end = line.find_first_of(" \t\r", at);
            word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end;
        }
        words.push_back(word);
        // After an unclosed quote the position can lie past the end, and after the last plain word
        // it is npos; both end the loop here.
        at = at >= line.size() ? std::string::npos : line.find_first_not_of(" \t\r", at);
    }
    return words;
}

// Reads the block whose opening line was just read, through its ">".
bool readBlock(std::istringstream& lines, ChunkNode& block) {
    std::string line;
    while (std::getline(lines, line)) {
        ChunkNode node{trimmed(line), wordsOf(line), {}};
        if (node.words.empty()) {
            continue;
        }
        if (node.words.front() == ">") {
            return true;
        }
        // The nested call consumes its own ">", so this loop resumes on the line after the inner
        // block. A failure inside fails the outer blocks as well.
        if (node.words.front().starts_with('<') && !readBlock(lines, node)) {
            return false;
        }
        block.children.push_back(std::move(node));
    }
    // The text ended before the closing ">", so a cut-off chunk is refused.
    return false;
}

// Accepts exactly one TRACK block, with nothing but blank lines before or after it.
std::optional<ChunkNode> parseChunk(const char* chunk) {
    std::istringstream lines(chunk);
    std::string line;
    // Leaves the first line that is not blank in line. If there is none, the root gets no words
    // and is refused below.
    while (std::getline(lines, line) && wordsOf(line).empty()) {
    }
    ChunkNode root{trimmed(line), wordsOf(line), {}};
    if (root.words.empty() || root.words.front() != "<TRACK" || !readBlock(lines, root)) {
        return std::nullopt;
    }
    while (std::getline(lines, line)) {
        if (!wordsOf(line).empty()) {
            return std::nullopt;
        }
    }
    return root;
}

std::optional<double> numberWord(const ChunkNode& node, std::size_t index) {
    if (index >= node.words.size()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(node.words[index].c_str(), &end);
    // The whole word must be a number: "1.5x" stops at the x and is refused. An empty word would
    // leave end on the terminator and pass as 0, hence the separate test.
    return end != nullptr && *end == '\0' && !node.words[index].empty() ? std::optional(value)
                                                                        : std::nullopt;
}

struct ChunkFx {
    bool enabled = true;
    std::string fxid;
    // Stays unset when the FX has no "<JS_SER" block, and setTrackStateChunk then clears the state
    // the track's FX had.
    std::optional<std::string> serializedState;
};

// The list is flat: a "BYPASS" line starts a new entry, and the lines after it belong to that
// entry until the next one. A missing or unreadable bypass value refuses the chain.
bool readFxChain(const ChunkNode& chain, std::vector<ChunkFx>& fx) {
    for (const ChunkNode& node : chain.children) {
        const std::string& token = node.words.front();
        if (token == "BYPASS") {
            const std::optional<double> bypass = numberWord(node, 1);
            if (!bypass) {
                return false;
            }
            fx.push_back({*bypass == 0.0, {}, {}});
        } else if (fx.empty()) {
            continue; // the chain's own lines
        } else if (token == "FXID" && node.words.size() == 2) {
            fx.back().fxid = node.words[1];
        } else if (token == "<JS_SER") {
            // The state has to be a single line of a single word. Blank lines around it do not
            // count, since parsing dropped them.
            if (node.children.size() != 1 || node.children.front().words.size() != 1) {
                return false;
            }
            fx.back().serializedState = node.children.front().words.front();
        }
    }
    return true;
}

// Holds everything read until the whole chunk has been accepted, so that a refusal leaves the
// track as it was.
struct ChunkTrack {
    std::string name;
    std::map<std::string, double> info;
    std::vector<std::string> uiLines;
    std::vector<ChunkFx> fx;
};

std::optional<ChunkTrack> readTrack(const ChunkNode& root, MediaTrack* track) {
    // Name and values start from the track's current ones, so a chunk without a "VOLPAN" line
    // keeps volume and pan. The other lines start empty, so one left out of the chunk disappears
    // from the track.
    ChunkTrack read{track->name, track->info, {}, {}};
    // The order of the keys is the order of the words after the token. "MUTESOLO 1 2 0" sets
    // B_MUTE to 1 and I_SOLO to 2, and the trailing 0 is not read.
    const std::vector<std::pair<const char*, std::vector<const char*>>> keyed = {
        {"VOLPAN", {"D_VOL", "D_PAN"}},
        {"MUTESOLO", {"B_MUTE", "I_SOLO"}},
        {"IPHASE", {"B_PHASE"}}};
    for (const ChunkNode& node : root.children) {
        const std::string& token = node.words.front();
        if (token == "NAME") {
            read.name = node.words.size() > 1 ? node.words[1] : std::string();
            continue;
        }
        if (token == "<FXCHAIN") {
            if (!readFxChain(node, read.fx)) {
                return std::nullopt;
            }
            continue;
        }
        const auto key = std::find_if(keyed.begin(), keyed.end(),
                                      [&token](const auto& entry) { return token == entry.first; });
        if (key == keyed.end()) {
            if (!token.starts_with('<')) {
                // Keeps the raw line rather than its words, so quoting and spacing inside it
                // survive a round trip.
                read.uiLines.push_back(node.line);
            }
            continue;
        }
        for (std::size_t i = 0; i < key->second.size(); ++i) {
            const std::optional<double> value = numberWord(node, i + 1);
            if (!value) {
                return std::nullopt;
            }
            // Applies the same rule as setMediaTrackInfoValue, so a mute of 3 is stored as 1
            // whichever way it arrives.
            read.info[key->second[i]] = coercedInfoValue(key->second[i], *value);
        }
    }
    return read;
}

bool setTrackStateChunk(MediaTrack* track, const char* chunk, bool) {
    StandinCall call("SetTrackStateChunk");
    ReaperStandin& host = call.host();
    if (call.failed() || !host.trackAlive(track) || chunk == nullptr) {
        return false;
    }
    const std::optional<ChunkNode> root = parseChunk(chunk);
    std::optional<ChunkTrack> read = root ? readTrack(*root, track) : std::nullopt;
    // Equal counts are also what lets the loops below index both lists with the same i.
    if (!read || read->fx.size() != track->fx.size()) {
        return false;
    }
    // Every FX is compared before the first assignment; checking while assigning could leave the
    // track half changed.
    for (std::size_t i = 0; i < track->fx.size(); ++i) {
        if (read->fx[i].fxid != host.guidText(track->fx[i].guid)) {
            return false;
        }
    }
    track->name = std::move(read->name);
    track->info = std::move(read->info);
    track->uiLines = std::move(read->uiLines);
    for (std::size_t i = 0; i < track->fx.size(); ++i) {
        track->fx[i].enabled = read->fx[i].enabled;
        track->fx[i].serializedState = std::move(read->fx[i].serializedState);
    }
    host.touch(track->project);
    return true;
}

} // namespace

void ReaperStandin::serveTrackChunks() {
    serve<reaperapi::GetTrackStateChunk>(&getTrackStateChunk);
    serve<reaperapi::SetTrackStateChunk>(&setTrackStateChunk);
}

} // namespace tonvik::standin
