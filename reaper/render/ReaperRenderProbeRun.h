#pragma once

// One render call of the probe: Before and each candidate rendered through REAPER's renderer
// with the candidate's values written and put back, the Norm Gain stage bypassed for the
// call, the render settings given back, and the loudness each render needs measured.

#include "model/NormGainStageBypassSession.h"
#include "reaper/ReaperHostAdapter.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tonvik {

class RenderProbeRun {
  public:
    RenderProbeRun(ReaperHostAdapter& adapter, const LiveCandidateValueLists& candidates,
                   RenderBaselineMode mode, const CandidateAppliedGainRequest& levelTarget,
                   const ResolvedListenWindow& window, std::size_t offset, std::size_t total,
                   RenderSettlingState* settling);

    bool run();

  private:
    bool holds() const { return operation_.holds(); }
    bool refuse(bool continuation);
    void progress(const std::string& text) const;

    bool checkRequest() const;
    bool prepareFolder();
    bool collectPriorValues();
    bool dropOmittedValues();
    bool beginBypass();
    bool prepareTracks();
    void renderInUndoBlock();
    void renderBefore();
    void renderCandidate(std::size_t index);
    bool renderToPattern(const std::string& pattern);
    bool placeCandidateRender(std::size_t index, const std::string& pattern);
    bool applyValues(const std::vector<LiveCandidateValue>& values);
    void measureGains();
    bool restoreBypass();
    bool finish();
    void removeFailedRenders();

    // The settling check, run once per batch on its first rendered candidate.
    bool settlingCheck(const std::vector<LiveCandidateValue>& values);
    bool runSettlingCheck(const std::vector<LiveCandidateValue>& values,
                          std::vector<std::string>& files);
    std::optional<std::string> settlingRender(const char* label, std::vector<std::string>& files);
    bool settlingImproves(const std::string& first, const std::string& second,
                          const std::string& third, const std::string& reference);
    bool restoreAndSettle();
    bool askForSettlingDelay();

    ReaperHostAdapter& adapter_;
    const reaper_plugin_info_t& api_;
    LiveCandidateValueLists candidates_;
    RenderBaselineMode mode_;
    CandidateAppliedGainRequest levelTarget_;
    ResolvedListenWindow window_;
    std::size_t offset_;
    std::size_t total_;
    RenderSettlingState* settling_;
    RenderOperation operation_;

    std::filesystem::path folder_;
    bool reuseBefore_ = false;
    bool lowerQuality_ = false;
    // Each target's value before any write, by stable target id.
    std::unordered_map<std::string, double> priorValues_;
    std::unique_ptr<NormGainStageBypassSession> session_;
    MediaTrack* trackA_ = nullptr;
    MediaTrack* trackB_ = nullptr;

    bool ok_ = true;
    std::optional<std::string> beforePath_;
    std::vector<std::string> rendered_;
    bool loadedA_ = false;
    bool loadedB_ = false;
    bool complete_ = false;
    bool allGains_ = false;
    CandidateAppliedGain beforeGain_;
    std::vector<CandidateAppliedGain> gains_;
};

} // namespace tonvik
