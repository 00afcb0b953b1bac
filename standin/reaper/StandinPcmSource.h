#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <string>
#include <vector>

namespace tonvik::standin {

// An in-memory audio source as REAPER hands them out: interleaved samples at one rate. Every
// virtual call is logged by name, so tests see which function a call through the interface
// reached.
class StandinPcmSource final : public PCM_source {
  public:
    StandinPcmSource(int channels, double sampleRate, std::vector<double> interleaved);

    PCM_source* Duplicate() override;
    bool IsAvailable() override;
    void SetAvailable(bool available) override;
    const char* GetType() override;
    const char* GetFileName() override;
    bool SetFileName(const char* fileName) override;
    PCM_source* GetSource() override;
    void SetSource(PCM_source* source) override;
    int GetNumChannels() override;
    double GetSampleRate() override;
    double GetLength() override;
    double GetLengthBeats() override;
    int GetBitsPerSample() override;
    double GetPreferredPosition() override;
    int PropertiesWindow(HWND parent) override;
    // Delivers the frames from the block's start at the source's own rate; a block at another
    // rate gets none. Channels the source lacks are silent.
    void GetSamples(PCM_source_transfer_t* block) override;
    void GetPeakInfo(PCM_source_peaktransfer_t* block) override;
    void SaveState(ProjectStateContext* context) override;
    int LoadState(const char* firstLine, ProjectStateContext* context) override;
    void Peaks_Clear(bool deleteFile) override;
    int PeaksBuild_Begin() override;
    int PeaksBuild_Run() override;
    void PeaksBuild_Finish() override;
    int Extended(int call, void* first, void* second, void* third) override;

    std::vector<std::string> calls;

  private:
    std::size_t frameCount() const;

    int channels_;
    double sampleRate_;
    std::vector<double> samples_;
    std::string fileName_;
    bool available_ = true;
};

} // namespace tonvik::standin
