#include "runner/SceneAudio.h"

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>

namespace tonvik::host {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

void addPartials(std::vector<double>& out, double frequency, int partials, double amplitude,
                 double rate) {
    const std::size_t frames = out.size() / 2;
    for (int n = 1; n <= partials; ++n) {
        const double f = frequency * n;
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
    const double beat = 60.0 / source.bpm;
    const std::size_t frames = out.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double sinceBeat = std::fmod(t, beat);
        const bool thump = static_cast<long>(t / beat) % 2 == 0;
        double v = source.amplitude * std::exp(-sinceBeat * 40.0) * noise(random);
        if (thump) {
            v += source.amplitude * std::exp(-sinceBeat * 12.0) *
                 std::sin(kTwoPi * 60.0 * sinceBeat);
        }
        out[2 * i] += v;
        out[2 * i + 1] += v;
    }
}

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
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

std::optional<double> spectralCentroidHz(const std::vector<double>& interleaved, int channels,
                                         double rate, double gain) {
    constexpr std::size_t kFrame = 4096;
    const auto width = static_cast<std::size_t>(channels);
    const std::size_t frames = width == 0 ? 0 : interleaved.size() / width;
    std::vector<double> magnitude(kFrame / 2, 0.0);
    std::vector<std::complex<double>> block(kFrame);
    for (std::size_t start = 0; start + kFrame <= frames; start += kFrame / 2) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            double sum = 0.0;
            for (std::size_t c = 0; c < width; ++c) {
                sum += interleaved[(start + i) * width + c];
            }
            const double hann = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / kFrame);
            block[i] = gain * hann * sum / static_cast<double>(width);
        }
        fft(block);
        for (std::size_t k = 0; k < kFrame / 2; ++k) {
            magnitude[k] += std::abs(block[k]);
        }
    }
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
        weighted += magnitude[k] * static_cast<double>(k) * rate / kFrame;
        total += magnitude[k];
    }
    if (!(total > 1e-12)) {
        return std::nullopt;
    }
    return weighted / total;
}

std::optional<Loudness> measureLoudness(const std::vector<double>& interleaved, int channels,
                                        double rate) {
    const auto width = static_cast<unsigned>(std::max(channels, 0));
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        width == 0 || !(rate > 0.0)
            ? nullptr
            : ebur128_init(width, static_cast<unsigned long>(std::lround(rate)),
                           EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!state || ebur128_add_frames_double(state.get(), interleaved.data(),
                                            interleaved.size() / width) != EBUR128_SUCCESS) {
        return std::nullopt;
    }
    Loudness loudness;
    double peak = 0.0;
    for (unsigned channel = 0; channel < width; ++channel) {
        double channelPeak = 0.0;
        if (ebur128_true_peak(state.get(), channel, &channelPeak) == EBUR128_SUCCESS) {
            peak = std::max(peak, channelPeak);
        }
    }
    if (ebur128_loudness_global(state.get(), &loudness.integratedLufs) != EBUR128_SUCCESS ||
        !std::isfinite(loudness.integratedLufs) || !(peak > 0.0)) {
        return std::nullopt;
    }
    loudness.truePeakDbtp = 20.0 * std::log10(peak);
    return loudness;
}

std::optional<double> fileLoudnessLufs(const std::string& path) {
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info),
                                                           &sf_close);
    if (!file || info.channels <= 0 || info.samplerate <= 0) {
        return std::nullopt;
    }
    std::vector<double> samples(static_cast<std::size_t>(info.frames) *
                                static_cast<std::size_t>(info.channels));
    if (sf_readf_double(file.get(), samples.data(), info.frames) != info.frames) {
        return std::nullopt;
    }
    const std::optional<Loudness> loudness =
        measureLoudness(samples, info.channels, info.samplerate);
    return loudness ? std::optional(loudness->integratedLufs) : std::nullopt;
}

} // namespace tonvik::host
