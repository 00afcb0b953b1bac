#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <cmath>

namespace tonvik::standin {

StandinPcmSource::StandinPcmSource(int channels, double sampleRate, std::vector<double> interleaved)
    : channels_(std::max(channels, 1)), sampleRate_(sampleRate), samples_(std::move(interleaved)) {}

std::size_t StandinPcmSource::frameCount() const {
    return samples_.size() / static_cast<std::size_t>(channels_);
}

PCM_source* StandinPcmSource::Duplicate() {
    calls.emplace_back("Duplicate");
    auto* copy = new StandinPcmSource(channels_, sampleRate_, samples_);
    copy->fileName_ = fileName_;
    return copy;
}

bool StandinPcmSource::IsAvailable() {
    calls.emplace_back("IsAvailable");
    return available_;
}

void StandinPcmSource::SetAvailable(bool available) {
    calls.emplace_back("SetAvailable");
    available_ = available;
}

const char* StandinPcmSource::GetType() {
    calls.emplace_back("GetType");
    return "WAVE";
}

const char* StandinPcmSource::GetFileName() {
    calls.emplace_back("GetFileName");
    return fileName_.c_str();
}

bool StandinPcmSource::SetFileName(const char* fileName) {
    calls.emplace_back("SetFileName");
    fileName_ = fileName == nullptr ? "" : fileName;
    return true;
}

PCM_source* StandinPcmSource::GetSource() {
    calls.emplace_back("GetSource");
    return nullptr;
}

void StandinPcmSource::SetSource(PCM_source*) {
    calls.emplace_back("SetSource");
}

int StandinPcmSource::GetNumChannels() {
    calls.emplace_back("GetNumChannels");
    return channels_;
}

double StandinPcmSource::GetSampleRate() {
    calls.emplace_back("GetSampleRate");
    return sampleRate_;
}

double StandinPcmSource::GetLength() {
    calls.emplace_back("GetLength");
    return sampleRate_ > 0.0 ? static_cast<double>(frameCount()) / sampleRate_ : 0.0;
}

double StandinPcmSource::GetLengthBeats() {
    calls.emplace_back("GetLengthBeats");
    return -1.0; // not MIDI
}

int StandinPcmSource::GetBitsPerSample() {
    calls.emplace_back("GetBitsPerSample");
    return 64;
}

double StandinPcmSource::GetPreferredPosition() {
    calls.emplace_back("GetPreferredPosition");
    return -1.0;
}

int StandinPcmSource::PropertiesWindow(HWND) {
    calls.emplace_back("PropertiesWindow");
    return 0;
}

void StandinPcmSource::GetSamples(PCM_source_transfer_t* block) {
    calls.emplace_back("GetSamples");
    if (block == nullptr) {
        return;
    }
    block->framesDelivered = 0;
    if (block->samples == nullptr || block->framesWanted <= 0 || block->channelCount <= 0 ||
        block->sampleRate != sampleRate_ || !available_) {
        return;
    }
    const double first = std::floor(block->startSeconds * sampleRate_);
    const std::size_t frames = frameCount();
    if (first < 0.0 || first >= static_cast<double>(frames)) {
        return;
    }
    const auto start = static_cast<std::size_t>(first);
    const std::size_t count =
        std::min(frames - start, static_cast<std::size_t>(block->framesWanted));
    const auto wanted = static_cast<std::size_t>(block->channelCount);
    const auto own = static_cast<std::size_t>(channels_);
    for (std::size_t frame = 0; frame < count; ++frame) {
        for (std::size_t channel = 0; channel < wanted; ++channel) {
            block->samples[frame * wanted + channel] =
                channel < own ? samples_[(start + frame) * own + channel] : 0.0;
        }
    }
    block->framesDelivered = static_cast<int>(count);
}

void StandinPcmSource::GetPeakInfo(PCM_source_peaktransfer_t*) {
    calls.emplace_back("GetPeakInfo");
}

void StandinPcmSource::SaveState(ProjectStateContext*) {
    calls.emplace_back("SaveState");
}

int StandinPcmSource::LoadState(const char*, ProjectStateContext*) {
    calls.emplace_back("LoadState");
    return -1;
}

void StandinPcmSource::Peaks_Clear(bool) {
    calls.emplace_back("Peaks_Clear");
}

int StandinPcmSource::PeaksBuild_Begin() {
    calls.emplace_back("PeaksBuild_Begin");
    return 0;
}

int StandinPcmSource::PeaksBuild_Run() {
    calls.emplace_back("PeaksBuild_Run");
    return 0;
}

void StandinPcmSource::PeaksBuild_Finish() {
    calls.emplace_back("PeaksBuild_Finish");
}

int StandinPcmSource::Extended(int, void*, void*, void*) {
    calls.emplace_back("Extended");
    return 0;
}

} // namespace tonvik::standin
