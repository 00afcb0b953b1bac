// Settling renders compared sample by sample through REAPER's own media sources, so that any
// file REAPER renders is read as REAPER reads it.

#include "reaper/render/ReaperRenderSettings.h"
#include "reaper/render/ReaperRenderSettling.h"

#include <cmath>
#include <vector>

namespace tonvik {

namespace {

constexpr int kBlockFrames = 4096;
constexpr double kHighestRate = 768000.0;
constexpr int kMostChannels = 64;
// The bound keeps the rounded frame count, and the loop's start plus one more block, within long
// long.
constexpr double kMostFrames = 4611686018427387904.0; // 2^62

// The source belongs to the SettlingSources object whose list holds this entry; the entry itself
// frees nothing.
struct SettlingSource {
    PCM_source* source = nullptr;
    double rate = 0.0;
    int channels = 0;
    long long frames = 0;
};

// Every source opened for one comparison, destroyed with it.
class SettlingSources {
  public:
    explicit SettlingSources(const reaper_plugin_info_t& api)
        : create_(reaperapi::fetch<reaperapi::PCM_Source_CreateFromFile>(api)),
          destroy_(reaperapi::fetch<reaperapi::PCM_Source_Destroy>(api)),
          length_(reaperapi::fetch<reaperapi::GetMediaSourceLength>(api)),
          rate_(reaperapi::fetch<reaperapi::GetMediaSourceSampleRate>(api)),
          channels_(reaperapi::fetch<reaperapi::GetMediaSourceNumChannels>(api)) {}
    // With an empty list destroy_ is not called, so the object may be destroyed even when
    // available() was false.
    ~SettlingSources() {
        for (const SettlingSource& opened : sources_) {
            destroy_(opened.source);
        }
    }
    // A copy would destroy the same sources a second time.
    SettlingSources(const SettlingSources&) = delete;
    SettlingSources& operator=(const SettlingSources&) = delete;

    bool available() const { return create_ && destroy_ && length_ && rate_ && channels_; }
    const std::vector<SettlingSource>& sources() const { return sources_; }

    // Opens the file; false when it cannot be read or does not match the first one.
    bool open(const std::string& path, const RenderOperation& operation) {
        // The function pointers are used unchecked from here on, so available() must have been
        // true before the first open.
        PCM_source* source = create_(path.c_str());
        if (source == nullptr) {
            return false;
        }
        // The source joins the list before any check, so that the destructor frees it on every
        // false return below.
        sources_.push_back({source});
        SettlingSource& opened = sources_.back();
        bool quarterNotes = false;
        // The guard is asked again before each call. Once it no longer holds, zeros stand in for
        // the answers and the test below refuses the file.
        const double length = operation.holds() ? length_(source, &quarterNotes) : 0.0;
        opened.rate = operation.holds() ? rate_(source) : 0.0;
        opened.channels = operation.holds() ? channels_(source) : 0;
        // A length in quarter notes cannot be multiplied by the rate to give frames.
        if (!operation.holds() || quarterNotes || !std::isfinite(length) || length <= 0.0 ||
            opened.rate < 1.0 || opened.rate > kHighestRate || opened.channels < 1 ||
            opened.channels > kMostChannels || length * opened.rate > kMostFrames) {
            return false;
        }
        // Rounding absorbs the error of a length in seconds: a product of 15999.9999 is 16000
        // frames, where cutting it off would lose one.
        opened.frames = std::llround(length * opened.rate);
        // The first file is compared with itself here, so it sets the shape the other three must
        // match.
        const SettlingSource& first = sources_.front();
        return opened.frames >= 1 && opened.rate == first.rate &&
               opened.channels == first.channels && opened.frames == first.frames;
    }

  private:
    reaperapi::Fetched<reaperapi::PCM_Source_CreateFromFile> create_;
    reaperapi::Fetched<reaperapi::PCM_Source_Destroy> destroy_;
    reaperapi::Fetched<reaperapi::GetMediaSourceLength> length_;
    reaperapi::Fetched<reaperapi::GetMediaSourceSampleRate> rate_;
    reaperapi::Fetched<reaperapi::GetMediaSourceNumChannels> channels_;
    std::vector<SettlingSource> sources_;
};

// The buffer must have room for count times channels samples. The start time is worked out from
// the frame index each time, so rounding does not build up: frame 4096 at 32000 Hz is 0.128 s.
bool readBlock(const SettlingSource& opened, long long start, int count, std::vector<double>& out) {
    PCM_source_transfer_t block{};
    block.startSeconds = static_cast<double>(start) / opened.rate;
    block.sampleRate = opened.rate;
    block.channelCount = opened.channels;
    block.framesWanted = count;
    block.samples = out.data();
    opened.source->GetSamples(&block);
    // A short delivery is a failure, since the rest of the buffer could still hold samples of the
    // block before.
    return block.framesDelivered == count;
}

} // namespace

std::optional<std::array<RenderDifference, 3>>
compareSettlingRenderFiles(const reaper_plugin_info_t& api, HostAdapter& adapter,
                           const std::string& first, const std::string& second,
                           const std::string& third, const std::string& reference) {
    const RenderOperation operation = RenderOperation::of(adapter);
    SettlingSources files(api);
    if (!files.available() || !operation.holds()) {
        return std::nullopt;
    }
    // The order fixes the indexes used below: 0 to 2 are the tests, 3 is the reference.
    for (const std::string* path : {&first, &second, &third, &reference}) {
        if (!files.open(*path, operation) || !operation.holds()) {
            return std::nullopt;
        }
    }
    const SettlingSource& shape = files.sources().front();
    const auto width = static_cast<std::size_t>(shape.channels);
    std::vector<std::vector<double>> buffers(4, std::vector<double>(kBlockFrames * width));
    std::array<RenderDifference, 3> differences{};
    for (long long start = 0; start < shape.frames; start += kBlockFrames) {
        // A file of 10000 frames is read as 4096, 4096 and 1808. The minimum is taken in long
        // long, as the frames left may not fit an int.
        const int count = static_cast<int>(std::min<long long>(shape.frames - start, kBlockFrames));
        for (std::size_t file = 0; file < 4; ++file) {
            if (!readBlock(files.sources()[file], start, count, buffers[file])) {
                return std::nullopt;
            }
        }
        // All channels are counted together: a full stereo block is 8192 samples, and its block
        // ratio covers both channels.
        const std::size_t samples = static_cast<std::size_t>(count) * width;
        for (std::size_t file = 0; file < 3; ++file) {
            differences[file].add(buffers[file].data(), buffers[3].data(), samples);
        }
    }
    // The loop above does not ask the guard, so a change of project during the reading is caught
    // here and the result dropped.
    return operation.holds() ? std::optional(differences) : std::nullopt;
}

} // namespace tonvik
