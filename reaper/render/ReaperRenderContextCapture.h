#pragma once

// Builds the text of one render-context capture: timing and project settings, the tempo map,
// every track's FX modes, normalised chunk, items in the window and hardware outputs, the
// master's envelopes, and one line per media file the items use. Every step gives false on
// anything it cannot read, or when the guard fails. During an audition hand-off the hardware
// outputs are those the tracks had before it, so that the audition leaves the text unchanged.

#include "model/ListenWindow.h"
#include "reaper/ReaperExtensionApi.h"
#include "reaper/render/ReaperMediaHashCache.h"
#include "reaper/render/ReaperRenderContext.h"
#include "reaper/routing/ReaperRouting.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;
class NativeOperation;

class RenderContextCapture {
  public:
    RenderContextCapture(const NativeOperation& operation, HostAdapter& adapter,
                         const ResolvedListenWindow& window, double sampleRate,
                         const RoutingSnapshot* handoff, MediaHashCache& hashes);

    // The lines before the tracks: timing, project settings, sample rate, the quality flag
    // and the tempo markers.
    bool addProjectLines(bool lowerQuality);
    // Master first, then every track that is not an audition track.
    bool addTracks();
    // The routing record and the media lines; the whole text.
    std::optional<std::string> finish();

    // The media files hashed, by path, with what was seen of them.
    std::map<std::string, MediaFileStamp> mediaStamps() const;

  private:
    bool addProjectInfo(const char* key);
    bool addTempoMarkers();
    bool addTrack(MediaTrack* track, bool master);
    bool addFxModes(MediaTrack* track, std::vector<std::string>& normStages);
    bool addMasterEnvelopes(MediaTrack* master);
    bool addItems(MediaTrack* track);
    std::optional<std::string> itemText(MediaItem* item);
    bool recordMedia(const std::string& itemChunk);
    std::optional<std::string> projectFolder();
    bool addHardwareOutputs(MediaTrack* track, const std::string& key, bool master);

    const NativeOperation& operation_;
    const reaper_plugin_info_t& api_;
    HostAdapter& adapter_;
    ResolvedListenWindow window_;
    double sampleRate_;
    const RoutingSnapshot* handoff_;
    MediaHashCache& hashes_;
    std::string text_;
    std::set<std::string> trackKeys_;
    RoutingProjectState routing_;
    std::map<std::string, HashedMediaFile> media_;
    std::optional<std::string> projectFolder_;
};

} // namespace tonvik
