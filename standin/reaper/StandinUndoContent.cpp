// What an undo state of the simulated host carries of the project: every track (the master
// first) with its values, FX, sends and hardware outputs, its envelopes' points and its items'
// places and take volumes. Loading one puts the live objects back in place, so pointers the
// extension holds stay valid; tracks, envelopes and items made since are removed. A track,
// envelope or item deleted since stays deleted: the simulation never revives an object.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>

namespace tonvik::standin {

// Copies a project's values into a tree of plain structs and later writes them back onto the same
// objects. The raw pointer in each struct is both the identity that matches saved to live and the
// target of the restore; nothing here owns the objects. Tracks, envelopes and items are restored
// alike: remove what the saved list lacks, clear the live list, refill it in saved order with what
// is not marked deleted. That flag is read through the saved pointer, so a deleted object must
// stay allocated while a content naming it can still be loaded.
struct EnvelopeContent {
    TrackEnvelope* envelope = nullptr;
    double defaultValue = 0.0;
    std::vector<EnvelopePoint> points;
    std::vector<AutomationItem> automationItems;
};

struct ItemContent {
    MediaItem* item = nullptr;
    std::map<std::string, double> info;
    int activeTake = 0;
    // One map per take, matched by position and not by pointer when it is written back.
    std::vector<std::map<std::string, double>> takeInfo;
};

struct TrackContent {
    MediaTrack* track = nullptr;
    std::string name;
    std::map<std::string, double> info;
    std::map<std::string, std::string> strings;
    std::vector<Send> sends;
    std::vector<Send> hardwareOutputs;
    std::vector<Fx> fx;
    std::vector<Fx> inputFx;
    std::vector<EnvelopeContent> envelopes;
    std::vector<ItemContent> items;
};

struct ProjectContent {
    TrackContent master;
    std::vector<TrackContent> tracks;
};

namespace {

TrackContent trackContent(MediaTrack* track) {
    // Filled by position, so the order must follow TrackContent's fields; the two empty braces are
    // the envelopes and items, filled below.
    TrackContent content{track,        track->name,
                         track->info,  track->strings,
                         track->sends, track->hardwareOutputs,
                         track->fx,    track->inputFx,
                         {},           {}};
    for (TrackEnvelope* envelope : track->envelopes) {
        content.envelopes.push_back(
            {envelope, envelope->defaultValue, envelope->points, envelope->automationItems});
    }
    for (MediaItem* item : track->items) {
        ItemContent saved{item, item->info, item->activeTake, {}};
        for (const auto& take : item->takes) {
            saved.takeInfo.push_back(take->info);
        }
        content.items.push_back(std::move(saved));
    }
    return content;
}

// Matches by pointer identity, not by value. The member pointer says which field holds the object,
// so one search serves all three saved types.
template <typename T, typename Saved>
bool holds(const std::vector<Saved>& saved, T* object, T* Saved::* member) {
    return std::any_of(saved.begin(), saved.end(),
                       [&](const Saved& s) { return s.*member == object; });
}

} // namespace

std::shared_ptr<const ProjectContent>
ReaperStandin::projectContent(const ReaProject& project) const {
    auto content = std::make_shared<ProjectContent>();
    // Without a master the saved master keeps a null track, which restoreProjectContent tests
    // before it restores one.
    if (project.master != nullptr) {
        content->master = trackContent(project.master);
    }
    for (MediaTrack* track : project.tracks) {
        content->tracks.push_back(trackContent(track));
    }
    return content;
}

namespace {

void restoreEnvelopes(ReaperStandin& host, MediaTrack* track, const TrackContent& content) {
    // The loop walks a copy, so a removal that edits the track's own list cannot invalidate the
    // iteration.
    const std::vector<TrackEnvelope*> now = track->envelopes;
    for (TrackEnvelope* envelope : now) {
        if (!holds(content.envelopes, envelope, &EnvelopeContent::envelope)) {
            host.deleteEnvelope(envelope);
        }
    }
    track->envelopes.clear();
    for (const EnvelopeContent& saved : content.envelopes) {
        if (!saved.envelope->deleted) {
            saved.envelope->defaultValue = saved.defaultValue;
            saved.envelope->points = saved.points;
            saved.envelope->automationItems = saved.automationItems;
            track->envelopes.push_back(saved.envelope);
        }
    }
}

void restoreItems(ReaperStandin& host, MediaTrack* track, const TrackContent& content) {
    const std::vector<MediaItem*> now = track->items;
    for (MediaItem* item : now) {
        if (!holds(content.items, item, &ItemContent::item)) {
            host.removeItem(item);
        }
    }
    track->items.clear();
    for (const ItemContent& saved : content.items) {
        if (saved.item->deleted) {
            continue;
        }
        saved.item->info = saved.info;
        saved.item->activeTake = saved.activeTake;
        // Bounded by both counts, since the item may have gained or lost takes: with three saved
        // and two present, the first two get their values back and the third map is ignored. A
        // take beyond the saved ones keeps its values.
        for (std::size_t t = 0; t < saved.takeInfo.size() && t < saved.item->takes.size(); ++t) {
            saved.item->takes[t]->info = saved.takeInfo[t];
        }
        track->items.push_back(saved.item);
    }
}

void restoreTrack(ReaperStandin& host, const TrackContent& content) {
    MediaTrack* track = content.track;
    // Whole maps are replaced, so a key set since the capture disappears too.
    track->name = content.name;
    track->info = content.info;
    track->strings = content.strings;
    track->sends.clear();
    for (const Send& send : content.sends) {
        // A send without a destination track is kept; one whose destination is deleted is dropped,
        // so no restored send leads to a dead track.
        if (send.destination == nullptr || !send.destination->deleted) {
            track->sends.push_back(send);
        }
    }
    track->hardwareOutputs = content.hardwareOutputs;
    track->fx = content.fx;
    track->inputFx = content.inputFx;
    restoreEnvelopes(host, track, content);
    restoreItems(host, track, content);
}

} // namespace

void ReaperStandin::restoreProjectContent(ReaProject* project, const ProjectContent& content) {
    // New tracks go before any saved one is restored, so whatever their deletion changes in the
    // surviving tracks is overwritten by the saved values.
    const std::vector<MediaTrack*> now = project->tracks;
    for (MediaTrack* track : now) {
        if (!holds(content.tracks, track, &TrackContent::track)) {
            deleteTrack(track);
        }
    }
    project->tracks.clear();
    for (const TrackContent& saved : content.tracks) {
        if (!saved.track->deleted) {
            project->tracks.push_back(saved.track);
            restoreTrack(*this, saved);
        }
    }
    // The master is no member of the saved track list and gets its own restore.
    if (content.master.track != nullptr && !content.master.track->deleted) {
        restoreTrack(*this, content.master);
    }
}

} // namespace tonvik::standin
