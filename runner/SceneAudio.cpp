/*
 * Synthesises the sounds of a scene's sources and measures sound, whether it was heard in blocks
 * or read from a file. HeardSound::add passes a block to a libebur128 meter for loudness and true
 * peak, and mixes it to mono for a running sum of power spectra over half-overlapping frames. The
 * first accepted block fixes the sample rate and the meter's channel count. Centroid and octave
 * bands are read from that sum, completed on copies, so asking for them between blocks disturbs
 * nothing. Files go through the same meter, which keeps their levels comparable with what was
 * heard.
 */
#include "runner/SceneAudio.h"

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>

namespace tonvik::host {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Adds sines at whole multiples of the frequency, the nth at 1/n of the amplitude, equally to both
// channels of the interleaved buffer.
void addPartials(std::vector<double>& out, double frequency, int partials, double amplitude,
                 double rate) {
    const std::size_t frames = out.size() / 2;
    for (int n = 1; n <= partials; ++n) {
        const double f = frequency * n;
        // Stops short of half the sample rate, above which a partial would fold back as a false
        // lower tone. At 48000 Hz the limit is 21600 Hz, so a 440 Hz tone gets at most 49
        // partials.
        if (f >= 0.45 * rate) {
            break;
        }
        const double a = amplitude / n;
        for (std::size_t i = 0; i < frames; ++i) {
            const double v = a * std::sin(kTwoPi * f * static_cast<double>(i) / rate);
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    }
}

// Noise bursts on every beat, a low thump on every other, each decaying fast.
void addRhythm(std::vector<double>& out, const SceneSource& source, double rate,
               std::mt19937& random) {
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    // Seconds per beat: 120 bpm gives 0.5. The tempo must be above zero.
    const double beat = 60.0 / source.bpm;
    const std::size_t frames = out.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double sinceBeat = std::fmod(t, beat);
        // Beats count from zero, so the thump falls on the first, third and fifth.
        const bool thump = static_cast<long>(t / beat) % 2 == 0;
        // One random number is drawn per frame whatever the beat, so the seed alone settles the
        // sequence. The burst is down to about 2 % after 0.1 s, when the slower thump still holds
        // about 30 %.
        double v = source.amplitude * std::exp(-sinceBeat * 40.0) * noise(random);
        if (thump) {
            v += source.amplitude * std::exp(-sinceBeat * 12.0) *
                 std::sin(kTwoPi * 60.0 * sinceBeat);
        }
        out[2 * i] += v;
        out[2 * i + 1] += v;
    }
}

// An in-place radix-2 transform without scaling. The length must be a power of two, as both the
// reordering and the doubling of blocks rely on it.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Puts the samples in bit-reversed order; j counts in step with i but carries from the top bit
    // down. For n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        // Swapping only when i is below j handles a pair once; a second swap would undo the first.
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    // Joins neighbouring transforms of half the length into one, doubling until the whole is
    // covered; w steps through the roots of unity for the upper half.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -kTwoPi / static_cast<double>(length));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

// Returns interleaved stereo of the rounded number of frames. The generator is seeded from the
// source, so the same source, rate and length give the same samples again.
std::vector<double> synthesiseSource(const SceneSource& source, double rate, double seconds) {
    std::vector<double> out(2 * static_cast<std::size_t>(std::llround(seconds * rate)), 0.0);
    std::mt19937 random(source.seed);
    switch (source.kind) {
    case SourceKind::tone:
    case SourceKind::chord:
        for (const double frequency : source.frequencies) {
            addPartials(out, frequency, source.partials, source.amplitude, rate);
        }
        break;
    case SourceKind::noise: {
        std::uniform_real_distribution<double> noise(-source.amplitude, source.amplitude);
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            // One draw serves both channels, so the noise sits in the middle and survives the mono
            // mix unchanged.
            out[2 * i] = out[2 * i + 1] = noise(random);
        }
        break;
    }
    case SourceKind::rhythm:
        addRhythm(out, source, rate, random);
        break;
    }
    return out;
}

// A power of two, as fft needs, and even, so that frames can overlap by exactly half. At 48000 Hz
// one bin is about 11.7 Hz wide.
constexpr std::size_t kFrame = 4096;

namespace {

// Adds the power spectrum of the frame's first kFrame samples under a sine window: at half
// overlap its squares sum to one, so every sample heard weighs the same, wherever it falls.
void addFramePower(const std::vector<double>& samples, std::vector<double>& power) {
    static const std::vector<double> window = [] {
        std::vector<double> sine(kFrame);
        for (std::size_t i = 0; i < kFrame; ++i) {
            // Half a frame later the angle is a quarter turn further, which makes the sine a
            // cosine; that is why the two squares add up to one.
            sine[i] = std::sin(std::numbers::pi * (static_cast<double>(i) + 0.5) / kFrame);
        }
        return sine;
    }();
    std::vector<std::complex<double>> block(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i) {
        block[i] = window[i] * samples[i];
    }
    fft(block);
    // The input is real, so the upper half of the spectrum mirrors the lower and is left out. The
    // power vector must have kFrame / 2 entries.
    for (std::size_t k = 0; k < kFrame / 2; ++k) {
        power[k] += std::norm(block[k]);
    }
}

} // namespace

struct HeardSound::Meter {
    // Stays null until the first accepted block brings a rate and channel count. ebur128_destroy
    // wants the address of a pointer, so the deleter passes that of its own copy.
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state{
        nullptr, [](ebur128_state* s) { ebur128_destroy(&s); }};
    unsigned channels = 0;
};

// Half a frame of silence ahead, so the first samples are in two frames as every other is.
HeardSound::HeardSound()
    : pending_(kFrame / 2, 0.0), magnitude_(kFrame / 2, 0.0), meter_(std::make_unique<Meter>()) {}

// Defined here because destroying the meter needs the full Meter type, which is known from this
// point on.
HeardSound::~HeardSound() = default;

void HeardSound::add(const std::vector<double>& interleaved, int channels, double rate,
                     double gain) {
    const auto width = static_cast<std::size_t>(std::max(channels, 0));
    // Drops a block without channels, with an unusable rate or with a rate other than the first
    // one's, since frames of different rates would put different frequencies into one bin. The
    // negated test also catches a rate that is not a number.
    if (width == 0 || !(rate > 0.0) || (rate_ > 0.0 && rate != rate_)) {
        return;
    }
    if (!meter_->state) {
        rate_ = rate;
        meter_->channels = static_cast<unsigned>(width);
        meter_->state.reset(ebur128_init(meter_->channels,
                                         static_cast<unsigned long>(std::lround(rate)),
                                         EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    }
    // Integer division leaves out an unfinished frame at the end: 7 samples of 2 channels count as
    // 3 frames.
    const std::size_t frames = interleaved.size() / width;
    std::vector<double> scaled(interleaved.begin(),
                               interleaved.begin() + static_cast<std::ptrdiff_t>(frames * width));
    // The gain goes on before both paths, so loudness and spectrum describe the same sound.
    for (double& sample : scaled) {
        sample *= gain;
    }
    // The meter was set up for a fixed channel count, so a block of another width goes to the
    // spectrum and the length alone.
    if (meter_->state && width == meter_->channels) {
        ebur128_add_frames_double(meter_->state.get(), scaled.data(), frames);
    }
    for (std::size_t frame = 0; frame < frames; ++frame) {
        double sum = 0.0;
        for (std::size_t c = 0; c < width; ++c) {
            sum += scaled[frame * width + c];
        }
        pending_.push_back(sum / static_cast<double>(width));
        // Analysing as soon as the frame is full keeps pending_ below kFrame samples between
        // calls, on which power() relies.
        if (pending_.size() == kFrame) {
            analyseFrame();
        }
    }
    frames_ += frames;
}

// Expects exactly kFrame pending samples and keeps the later half, which becomes the first half of
// the next frame and so gives the overlap.
void HeardSound::analyseFrame() {
    addFramePower(pending_, magnitude_);
    pending_.erase(pending_.begin(), pending_.begin() + kFrame / 2);
}

std::vector<double> HeardSound::power() const {
    // The samples not yet in two frames, followed by silence, close the spectrum.
    std::vector<double> power = magnitude_;
    // Works on copies, so more sound can be added afterwards as if nothing had been asked.
    std::vector<double> tail = pending_;
    // Between calls 2048 to 4095 samples are pending. Padded to 6144, they fill two frames
    // starting at 0 and 2048, which gives the newest samples both of their windows.
    tail.resize(kFrame + kFrame / 2, 0.0);
    addFramePower(tail, power);
    tail.erase(tail.begin(), tail.begin() + kFrame / 2);
    addFramePower(tail, power);
    return power;
}

double HeardSound::seconds() const {
    return rate_ > 0.0 ? static_cast<double>(frames_) / rate_ : 0.0;
}

std::optional<double> HeardSound::centroidHz() const {
    const std::vector<double> magnitude = power();
    double weighted = 0.0;
    double total = 0.0;
    // Bin 0 is a constant offset and not a pitch, so it is left out of both sums. Bin k lies at k
    // times the rate over kFrame: bin 100 at 48000 Hz is about 1172 Hz.
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
        weighted += magnitude[k] * static_cast<double>(k) * rate_ / kFrame;
        total += magnitude[k];
    }
    // Silence has no centroid, and returning none avoids dividing by almost nothing.
    if (!(total > 1e-12)) {
        return std::nullopt;
    }
    return weighted / total;
}

std::optional<std::vector<double>> HeardSound::octaveBandsDb() const {
    constexpr double kLowestEdgeHz = 22.097;
    constexpr double kFloorShare = 1e-3; // -30 dB: a band that far under the whole is masked
    const double binHz = rate_ / kFrame;
    // Counts the whole octaves from the lowest edge to half the rate: 10 at 48000 Hz, 9 at 44100
    // Hz. Before any sound the rate is zero, the logarithm is minus infinity and the result is
    // none.
    const double wholeOctaves = std::floor(std::log2(0.5 * rate_ / kLowestEdgeHz));
    if (!(wholeOctaves >= 1.0)) {
        return std::nullopt;
    }
    const std::vector<double> magnitude = power();
    std::vector<double> bands(static_cast<std::size_t>(wholeOctaves), 0.0);
    double total = 0.0;
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
        const double frequency = static_cast<double>(k) * binHz;
        if (frequency >= kLowestEdgeHz) {
            // 1000 Hz is 5.5 octaves above the lowest edge and lands in band 5. Bins past the last
            // whole octave are folded into the top band.
            const auto band = static_cast<std::size_t>(std::log2(frequency / kLowestEdgeHz));
            bands[std::min(band, bands.size() - 1)] += magnitude[k];
        }
        // Bins below the lowest edge count towards the whole although no band holds them, so the
        // shares can add up to less than one.
        total += magnitude[k];
    }
    if (!(total > 1e-12)) {
        return std::nullopt;
    }
    for (double& band : bands) {
        // Half of the whole gives -3.0 dB. The floor also keeps an empty band away from the
        // logarithm of zero.
        band = 10.0 * std::log10(std::max(band / total, kFloorShare));
    }
    return bands;
}

std::optional<Loudness> HeardSound::loudness() const {
    if (!meter_->state) {
        return std::nullopt;
    }
    Loudness loudness;
    double peak = 0.0;
    // The loudest channel decides the peak, which libebur128 gives as a linear amplitude.
    for (unsigned channel = 0; channel < meter_->channels; ++channel) {
        double channelPeak = 0.0;
        if (ebur128_true_peak(meter_->state.get(), channel, &channelPeak) == EBUR128_SUCCESS) {
            peak = std::max(peak, channelPeak);
        }
    }
    // Silence, or sound too short for a gating block, comes back as minus infinity; that counts as
    // no measure, so callers get finite numbers or none.
    if (ebur128_loudness_global(meter_->state.get(), &loudness.integratedLufs) != EBUR128_SUCCESS ||
        !std::isfinite(loudness.integratedLufs) || !(peak > 0.0)) {
        return std::nullopt;
    }
    // An amplitude of 1.0 is 0 dBTP and 0.5 is about -6.0 dBTP.
    loudness.truePeakDbtp = 20.0 * std::log10(peak);
    return loudness;
}

std::optional<Loudness> measureLoudness(const std::vector<double>& interleaved, int channels,
                                        double rate) {
    HeardSound sound;
    sound.add(interleaved, channels, rate);
    return sound.loudness();
}

namespace {

struct AudioFile {
    std::vector<double> samples; // interleaved
    int channels = 0;
    double rate = 0.0;
};

std::optional<AudioFile> readAudioFile(const std::string& path) {
    SF_INFO info{};
    // The handle closes itself on every return below.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info),
                                                           &sf_close);
    if (!file || info.channels <= 0 || info.samplerate <= 0) {
        return std::nullopt;
    }
    AudioFile audio;
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.samples.resize(static_cast<std::size_t>(info.frames) *
                         static_cast<std::size_t>(info.channels));
    // A short read counts as a failure, because a level measured over part of a file would pass
    // for that of the whole.
    if (sf_readf_double(file.get(), audio.samples.data(), info.frames) != info.frames) {
        return std::nullopt;
    }
    return audio;
}

} // namespace

// None covers both a file that cannot be read and one without measurable loudness.
std::optional<double> fileLoudnessLufs(const std::string& path) {
    const std::optional<AudioFile> audio = readAudioFile(path);
    const std::optional<Loudness> loudness =
        audio ? measureLoudness(audio->samples, audio->channels, audio->rate) : std::nullopt;
    return loudness ? std::optional(loudness->integratedLufs) : std::nullopt;
}

// Rebuilds what was heard from a sound looped on the timeline, at the sound's own rate; start is
// the timeline position of its first frame.
std::vector<double> heardStretches(const std::vector<double>& interleaved, int channels,
                                   double rate, double start,
                                   const std::vector<HeardStretch>& stretches) {
    const auto width = static_cast<std::size_t>(std::max(channels, 0));
    std::vector<double> heard;
    if (width == 0 || !(rate > 0.0)) {
        return heard;
    }
    const auto soundFrames = static_cast<std::int64_t>(interleaved.size() / width);
    for (const HeardStretch& stretch : stretches) {
        if (!(stretch.rate > 0.0)) {
            continue;
        }
        const double seconds = static_cast<double>(stretch.frames) / stretch.rate;
        const double at = (stretch.position - start) * rate; // in frames of the sound
        const auto first = static_cast<std::int64_t>(std::llround(at));
        // A stretch counts frames at its own rate, so its length is carried over through seconds:
        // 480 frames at 48000 Hz become 441 at 44100 Hz.
        const auto count = static_cast<std::int64_t>(std::llround(seconds * rate));
        // The block's frames that lie before the loop's end; the rest play on from its start.
        const auto beforeEnd =
            at < static_cast<double>(soundFrames)
                ? static_cast<std::int64_t>(std::ceil(static_cast<double>(soundFrames) - at - 1e-6))
                : count;
        // For a sound of 1000 frames entered at 990, ten frames play to the end and the eleventh
        // is frame 0 again. A stretch that starts at or past the end does not wrap and is silent.
        // The 1e-6 stops a rounding error from adding a frame before the end.
        for (std::int64_t frame = 0; frame < count; ++frame) {
            const std::int64_t after = frame - beforeEnd;
            const std::int64_t played =
                after < 0 ? first + frame : (soundFrames > 0 ? after % soundFrames : after);
            // Frames outside the sound are written as zeros instead of being skipped, so the
            // result keeps the length of the stretches.
            for (std::size_t channel = 0; channel < width; ++channel) {
                heard.push_back(
                    played >= 0 && played < soundFrames
                        ? interleaved[static_cast<std::size_t>(played) * width + channel]
                        : 0.0);
            }
        }
    }
    return heard;
}

// fileStart places the file on the timeline of the stretches. An empty list of stretches leaves
// nothing to measure and gives none.
std::optional<double> fileStretchesLoudnessLufs(const std::string& path, double fileStart,
                                                const std::vector<HeardStretch>& stretches) {
    const std::optional<AudioFile> audio = readAudioFile(path);
    if (!audio) {
        return std::nullopt;
    }
    const std::optional<Loudness> loudness = measureLoudness(
        heardStretches(audio->samples, audio->channels, audio->rate, fileStart, stretches),
        audio->channels, audio->rate);
    return loudness ? std::optional(loudness->integratedLufs) : std::nullopt;
}

} // namespace tonvik::host
