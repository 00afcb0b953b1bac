// Media items of the simulated host in time: their position and length, and their state
// chunks in the layout of REAPER's project files.

#include "standin/reaper/StandinItemChunks.h"
#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tonvik::standin {

std::string chunkQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string chunkFileValue(std::string path) {
    const auto holds = [&](char c) { return path.find(c) != std::string::npos; };
    char quote = '"';
    if (holds('"')) {
        quote = !holds('\'') ? '\'' : '`';
        if (holds('`') && holds('\'')) {
            std::replace(path.begin(), path.end(), '`', '\'');
        }
    }
    return quote + path + quote;
}

std::string chunkNumber(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.17g", value);
    return text.data();
}

std::string itemChunkText(MediaItem& item) {
    std::string text = "<ITEM\nPOSITION " + chunkNumber(item.info["D_POSITION"]) +
                       "\nSNAPOFFS 0\nLENGTH " + chunkNumber(item.info["D_LENGTH"]) + "\nLOOP 1\n";
    for (const std::string& line : item.uiLines) {
        text += line + "\n";
    }
    if (!item.notes.empty()) {
        text += "<NOTES\n|" + item.notes + "\n>\n";
    }
    for (const auto& take : item.takes) {
        if (take->source != nullptr) {
            // A source of samples made in memory names no file, as REAPER's sources that the
            // project itself holds name none.
            const char* file = take->source->GetFileName();
            const bool named = file != nullptr && *file != '\0';
            text += "<SOURCE " + std::string(take->source->GetType()) + "\n" +
                    (named ? "FILE " + chunkFileValue(file) + "\n" : std::string()) + ">\n";
        }
    }
    return text + ">\n";
}

namespace {

double getMediaItemInfoValue(MediaItem* item, const char* key) {
    StandinCall call("GetMediaItemInfo_Value");
    if (call.failed() || !call.host().itemAlive(item) || key == nullptr) {
        return 0.0;
    }
    const auto found = item->info.find(key);
    return found == item->info.end() ? 0.0 : found->second;
}

// False, with nothing copied, when the chunk does not fit the buffer.
bool getItemStateChunk(MediaItem* item, char* chunk, int size, bool) {
    StandinCall call("GetItemStateChunk");
    if (call.failed() || !call.host().itemAlive(item) || chunk == nullptr || size <= 0) {
        return false;
    }
    const std::string text = itemChunkText(*item);
    if (text.size() >= static_cast<std::size_t>(size)) {
        return false;
    }
    copyToBuffer(text, chunk, size);
    return true;
}

} // namespace

void ReaperStandin::serveItemChunks() {
    serve<reaperapi::GetMediaItemInfo_Value>(&getMediaItemInfoValue);
    serve<reaperapi::GetItemStateChunk>(&getItemStateChunk);
}

MediaItem* ReaperStandin::addMediaItem(MediaTrack* track, double position, double length,
                                       std::string sourceFile) {
    MediaItem* item = addItem(track);
    item->info["D_POSITION"] = position;
    item->info["D_LENGTH"] = length;
    if (!sourceFile.empty()) {
        // A file that holds no audio still names the take's source, as REAPER keeps an
        // offline source.
        std::unique_ptr<PCM_source> source = StandinPcmSource::fromFile(sourceFile);
        if (source == nullptr) {
            source = std::make_unique<StandinPcmSource>(2, 48000.0, std::vector<double>{});
            source->SetFileName(sourceFile.c_str());
        }
        addTake(item)->source = std::move(source);
    }
    touch(track->project);
    return item;
}

} // namespace tonvik::standin
