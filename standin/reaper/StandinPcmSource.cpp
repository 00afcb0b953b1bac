/*
 * Serves interleaved audio through REAPER's PCM_source interface, taken from a vector, a generated
 * sine or a file on disk. A source made from a file knows its channels, rate and length at once,
 * while its samples wait for the first interleaved() call, which GetSamples and Duplicate make for
 * themselves. Overrides read the members or the plain accessors rather than one another, so one
 * call from outside adds one entry to the log. The peak, state and properties calls are logged and
 * otherwise do nothing. writeAudioFile goes the other way, from samples to disk.
 */
#include "standin/reaper/StandinPcmSource.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonvik::standin {

namespace {

// The file's header, or none when it cannot be opened or announces no audio. The file is
// closed again before this returns.
std::optional<SF_INFO> audioFileHeader(const std::string& path) {
    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return std::nullopt;
    }
    sf_close(file);
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) {
        return std::nullopt;
    }
    return info;
}

} // namespace

// Members initialise in declaration order, so frames_ divides by the already clamped channels_ and
// takes the vector's size before samples_ moves it away. Only whole frames count: 7 samples on 2
// channels make 3 frames.
StandinPcmSource::StandinPcmSource(int channels, double sampleRate, std::vector<double> interleaved)
    : channels_(std::max(channels, 1)), sampleRate_(sampleRate),
      frames_(interleaved.size() / static_cast<std::size_t>(channels_)),
      samples_(std::move(interleaved)) {}

std::unique_ptr<StandinPcmSource> StandinPcmSource::fromFile(const std::string& path) {
    const std::optional<SF_INFO> header = audioFileHeader(path);
    if (!header) {
        return nullptr;
    }
    auto source = std::make_unique<StandinPcmSource>(header->channels, header->samplerate,
                                                     std::vector<double>{});
    // The constructor counted 0 frames from the empty vector. The header's count replaces that, so
    // the length is right before anything is decoded.
    source->frames_ = static_cast<std::size_t>(header->frames);
    source->undecoded_ = path;
    source->fileName_ = path;
    return source;
}

// Const to callers, yet the first call on a file source fills the mutable samples_. The reference
// points into this source and lasts no longer than it does.
const std::vector<double>& StandinPcmSource::interleaved() const {
    if (!undecoded_) {
        return samples_;
    }
    // Zeros go in first, so whatever the read below does not reach stays silent, be it the tail of
    // a shortened file or all of a missing one.
    samples_.assign(frames_ * static_cast<std::size_t>(channels_), 0.0);
    SF_INFO info{};
    if (SNDFILE* file = sf_open(undecoded_->c_str(), SFM_READ, &info)) {
        // A file that no longer has the header's layout reads as silence, as one gone does.
        if (info.channels == channels_ && static_cast<double>(info.samplerate) == sampleRate_) {
            // Asking for frames_ rather than the file's present length keeps the read inside the
            // buffer when the file has grown since its header was read.
            sf_readf_double(file, samples_.data(), static_cast<sf_count_t>(frames_));
        }
        sf_close(file);
    }
    // Cleared after a failed read too: the file is tried once, and later calls return the same
    // samples.
    undecoded_.reset();
    return samples_;
}

std::unique_ptr<StandinPcmSource> StandinPcmSource::tone(double frequency, double amplitude,
                                                         double sampleRate, double seconds,
                                                         int channels) {
    // Rounded to the nearest frame: 0.5 seconds at 44100 give 22050 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    std::vector<double> samples(frames * width);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        // The phase is computed from the frame number instead of being added up, so rounding
        // errors do not build up over a long tone.
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequency *
                                                  static_cast<double>(frame) / sampleRate);
        std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(frame * width), width, value);
    }
    return std::make_unique<StandinPcmSource>(channels, sampleRate, std::move(samples));
}

// Decodes a file source first, so the copy holds its own samples and never needs the file. The
// copy starts with an empty log, no loudness values and available again. The caller owns it.
PCM_source* StandinPcmSource::Duplicate() {
    calls.emplace_back("Duplicate");
    auto* copy = new StandinPcmSource(channels_, sampleRate_, interleaved());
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

// The pointer goes stale once SetFileName changes the name or the source is destroyed.
const char* StandinPcmSource::GetFileName() {
    calls.emplace_back("GetFileName");
    return fileName_.c_str();
}

// Changes the reported name only. A source still waiting to be decoded reads from the path given
// to fromFile.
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
    // Needs only the frame count, so asking for the length decodes nothing. 96000 frames at 48000
    // last 2 seconds.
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
    // Set before the checks, so each early return reports no frames.
    block->framesDelivered = 0;
    if (block->samples == nullptr || block->framesWanted <= 0 || block->channelCount <= 0 ||
        block->sampleRate != sampleRate_ || !available_) {
        return;
    }
    // Time becomes a whole frame, rounded down: 0.5 seconds at 48000 is frame 24000. The range is
    // tested while the value is still a double, because converting a negative one to an unsigned
    // size is undefined.
    const double first = std::floor(block->startSeconds * sampleRate_);
    const std::size_t frames = frameCount();
    if (first < 0.0 || first >= static_cast<double>(frames)) {
        return;
    }
    const std::vector<double>& samples = interleaved();
    const auto start = static_cast<std::size_t>(first);
    // Near the end the block is cut short: with 100 frames, a start at 90 and 64 wanted, 10 are
    // delivered and the rest of the caller's buffer is left untouched.
    const std::size_t count =
        std::min(frames - start, static_cast<std::size_t>(block->framesWanted));
    const auto wanted = static_cast<std::size_t>(block->channelCount);
    const auto own = static_cast<std::size_t>(channels_);
    for (std::size_t frame = 0; frame < count; ++frame) {
        for (std::size_t channel = 0; channel < wanted; ++channel) {
            // Channels are matched by number without mixing, so a one-channel block from a stereo
            // source gets the first channel alone.
            block->samples[frame * wanted + channel] =
                channel < own ? samples[(start + frame) * own + channel] : 0.0;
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

bool writeAudioFile(const std::string& path, const std::vector<double>& interleaved, int channels,
                    double sampleRate, bool wav) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.format = wav ? (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) : (SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    const auto frames =
        static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    // The result is kept until after sf_close, so the file is closed even when the write fell
    // short, and an error while closing also counts as failure.
    const bool complete = sf_writef_double(file, interleaved.data(), frames) == frames;
    return sf_close(file) == 0 && complete;
}

} // namespace tonvik::standin
