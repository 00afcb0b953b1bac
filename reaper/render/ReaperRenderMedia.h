#pragma once

// The retained audition media: every probe render still kept, with the gains that match it to
// the Level Target, and the checkpoint a candidate media transaction rolls back to. The render
// probe fills the record; the pair loads, the clean-up and the audition level read and change
// it.

#include "model/CandidateAppliedGain.h"
#include "model/ListenWindow.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

struct RetainedCandidateAudition {
    std::string path;
    CandidateAppliedGain gain;
};

struct RetainedAuditionMedia {
    std::optional<ResolvedListenWindow> window; // the window every retained render covers
    std::optional<std::string> beforeRender;
    CandidateAppliedGain beforeGain;
    bool gainsMeasured = false; // the Before gain and the gains come from a completed render
    std::vector<std::string> candidateRenders; // of the last render call, in candidate order
    std::vector<CandidateAppliedGain> gains;   // of candidateRenders, same order
    std::map<std::uint64_t, RetainedCandidateAudition> auditions; // by render handle
};

// The gains of the pair on the audition tracks, ready to apply. The paths stay when the loaded
// flag is cleared.
struct LoadedAuditionPair {
    bool loaded = false;
    double gainA = 1.0;
    double gainB = 1.0;
    std::optional<std::pair<std::string, std::string>> paths;
};

struct CandidateMediaCheckpoint {
    std::uint64_t projectIdentity = 0;
    RetainedAuditionMedia media;
    std::vector<std::string> referencedFiles;
};

// Every file the media refer to: the candidate renders, the Before render, each audition's
// file in handle order, then the two sidecars of each of those.
std::vector<std::string> referencedMediaFiles(const RetainedAuditionMedia& media);

} // namespace tonvik
