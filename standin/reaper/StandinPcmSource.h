#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <memory>
#include <optional>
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

    // A WAV (or any file libsndfile reads) as the file's own samples; null when it cannot be
    // opened or its header announces no audio. The source reads the header now and the samples
    // on the first read, and holds the file open for neither longer than the read: a project
    // holds thousands of sources, more than a process may keep files open. Until its first
    // read a source costs its header only. A file gone by then, or no longer of the header's
    // channels and rate, reads as silence; frames the header announces but the file cannot
    // deliver read as silence too. The length stays the header's.
    static std::unique_ptr<StandinPcmSource> fromFile(const std::string& path);
    // A sine of the given peak amplitude on every channel, starting at phase 0.
    static std::unique_ptr<StandinPcmSource>
    tone(double frequency, double amplitude, double sampleRate, double seconds, int channels = 2);

    // Direct reads for the mixer and the loudness measure; they are not REAPER calls.
    int channels() const { return channels_; }
    double rate() const { return sampleRate_; }
    std::size_t frameCount() const { return frames_; }
    const std::vector<double>& interleaved() const;
    // Loudness measured once per source (integrated LUFS, true peak dBTP).
    std::optional<double> integratedLoudness;
    std::optional<double> truePeak;

  private:
    int channels_;
    double sampleRate_;
    std::size_t frames_;
    // Decoded from the file named here on the first read, which clears the name.
    mutable std::vector<double> samples_;
    mutable std::optional<std::string> undecoded_;
    std::string fileName_;
    bool available_ = true;
};

// Writes interleaved samples as a WAV file of 64-bit floats, or as a 24-bit AIFF file.
bool writeAudioFile(const std::string& path, const std::vector<double>& interleaved, int channels,
                    double sampleRate, bool wav = true);

} // namespace tonvik::standin
