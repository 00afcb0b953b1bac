// The simulated host's master mix: deterministic, sample by sample, so tests can predict every
// sample a render holds.
//
// Rules:
// - A track plays the active take of each of its items (position and length in seconds, take
//   D_VOL) from in-memory and file sources, resampled linearly to the mix rate; a mono source
//   feeds both channels. Then come the sends it receives (post-fader, their D_VOL, D_PAN,
//   B_PHASE, B_MUTE), its enabled FX in chain order, its volume, pan (balance: the far side
//   stays at unity), phase and mute.
// - Only a few FX change the sound: the test gain FX (linear gain 2 x its "Gain" parameter),
//   the test low-pass (two one-pole stages from silence at the span's start, the cutoff its
//   first parameter) and both Norm Gain stages (the static one by the gain in its stored
//   state, the legacy one by its parameter in dB). Each is mixed with its "Wet" parameter:
//   dry + wet x (processed - dry).
//   Every other FX passes the sound through.
// - An envelope with points gives its control's value at every sample (volume envelopes in
//   fader positions); an envelope without points leaves the control as it is.
// - A track reaches the master when "B_MAINSEND" is set; folders do not route here. While any
//   track is soloed, only soloed tracks are heard: a track that is not soloed reaches neither
//   the master nor its send destinations.
// - The master sums its inputs, runs its FX, then its own volume, pan, phase and mute.
// - What reaches the audio device: the master's post-fader mix and every heard track's, each
//   through its hardware outputs (their D_VOL, D_PAN, B_PHASE, B_MUTE; none for I_SRCCHAN -1),
//   summed per output pair by its first channel (I_DSTCHAN's low ten bits).

#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinEnvelopes.h"
#include "standin/reaper/StandinFader.h"
#include "standin/reaper/StandinLowPass.h"
#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace tonvik::standin {

namespace {

using Buffer = std::vector<double>; // interleaved stereo

// One control over time: its value, or its envelope's points when it has some.
class ControlCurve {
  public:
    ControlCurve(double value, const TrackEnvelope* envelope, bool fader) : value_(value) {
        if (envelope == nullptr) {
            return;
        }
        std::copy_if(envelope->points.begin(), envelope->points.end(), std::back_inserter(points_),
                     [](const EnvelopePoint& point) { return !std::isnan(point.time); });
        std::stable_sort(
            points_.begin(), points_.end(),
            [](const EnvelopePoint& a, const EnvelopePoint& b) { return a.time < b.time; });
        fader_ = fader;
    }

    bool constant() const { return points_.empty(); }

    double at(double time) const {
        if (points_.empty()) {
            return value_;
        }
        const double raw = rawAt(time);
        return fader_ ? faderGainOfPosition(raw) : raw;
    }

  private:
    double rawAt(double time) const { return sortedPointsValueAt(points_, time); }

    double value_;
    std::vector<EnvelopePoint> points_;
    bool fader_ = false;
};

const TrackEnvelope* findEnvelope(const MediaTrack& track, std::string_view prefix, int send) {
    for (const TrackEnvelope* envelope : track.envelopes) {
        if (!envelope->deleted && !envelope->fxGuid && envelope->send == send &&
            envelope->chunkName.starts_with(prefix)) {
            return envelope;
        }
    }
    return nullptr;
}

const TrackEnvelope* findFxEnvelope(const MediaTrack& track, const Fx& fx, int parameter) {
    for (const TrackEnvelope* envelope : track.envelopes) {
        if (!envelope->deleted && envelope->fxGuid && sameGuid(*envelope->fxGuid, fx.guid) &&
            envelope->parameter == parameter) {
            return envelope;
        }
    }
    return nullptr;
}

// Where the mix runs: its first time, its rate and its length in frames.
struct MixSpan {
    double start = 0.0;
    double rate = 48000.0;
    std::size_t frames = 0;
    // The host's time of the render, which the slow-settling test FX follows.
    std::chrono::steady_clock::time_point now{};
    double settlingSeconds = 0.0;

    double timeOf(std::size_t frame) const { return start + static_cast<double>(frame) / rate; }
};

// Volume, pan, phase and mute of a track, the master or a send.
struct Fader {
    ControlCurve volume;
    ControlCurve pan;
    bool phase = false;
    bool mute = false;

    void apply(Buffer& buffer, const MixSpan& span) const {
        if (mute) {
            std::fill(buffer.begin(), buffer.end(), 0.0);
            return;
        }
        const double sign = phase ? -1.0 : 1.0;
        const bool constant = volume.constant() && pan.constant();
        std::array<double, 2> gains = sideGains(span.start);
        for (std::size_t frame = 0; frame < span.frames; ++frame) {
            if (!constant) {
                gains = sideGains(span.timeOf(frame));
            }
            buffer[2 * frame] *= sign * gains[0];
            buffer[2 * frame + 1] *= sign * gains[1];
        }
    }

  private:
    std::array<double, 2> sideGains(double time) const {
        const double gain = volume.at(time);
        const double position = std::clamp(pan.at(time), -1.0, 1.0);
        return {gain * std::min(1.0, 1.0 - position), gain * std::min(1.0, 1.0 + position)};
    }
};

Fader trackFader(const MediaTrack& track) {
    const auto value = [&](const char* key) { return track.info.at(key); };
    return {ControlCurve(value("D_VOL"), findEnvelope(track, "<VOLENV", -1), true),
            ControlCurve(value("D_PAN"), findEnvelope(track, "<PANENV", -1), false),
            value("B_PHASE") != 0.0, value("B_MUTE") != 0.0};
}

Fader sendFader(const MediaTrack& track, int index) {
    const Send& send = track.sends[static_cast<std::size_t>(index)];
    const auto value = [&](const char* key) {
        const auto found = send.info.find(key);
        return found == send.info.end() ? 0.0 : found->second;
    };
    return {ControlCurve(value("D_VOL"), findEnvelope(track, "<VOLENV", index), true),
            ControlCurve(value("D_PAN"), findEnvelope(track, "<PANENV", index), false),
            value("B_PHASE") != 0.0, value("B_MUTE") != 0.0};
}

void addSource(Buffer& buffer, const MixSpan& span, const StandinPcmSource& source, double position,
               double length, double gain) {
    const std::vector<double>& samples = source.interleaved();
    const std::size_t sourceFrames = source.frameCount();
    const auto width = static_cast<std::size_t>(source.channels());
    const auto sampleAt = [&](std::size_t frame, std::size_t channel) {
        return frame < sourceFrames ? samples[frame * width + std::min(channel, width - 1)] : 0.0;
    };
    for (std::size_t frame = 0; frame < span.frames; ++frame) {
        const double offset = span.timeOf(frame) - position;
        if (offset < 0.0 || offset >= length) {
            continue;
        }
        // A source at the mix's own rate plays its nearest sample, as the host plays an item
        // without resampling it; another rate is read between its samples.
        const double at = offset * source.rate();
        const bool sameRate = source.rate() == span.rate;
        const double whole = sameRate ? std::round(at) : std::floor(at);
        const double share = sameRate ? 0.0 : at - whole;
        const auto index = static_cast<std::size_t>(whole);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const double first = sampleAt(index, channel);
            const double value =
                share == 0.0 ? first : first + share * (sampleAt(index + 1, channel) - first);
            buffer[2 * frame + channel] += gain * value;
        }
    }
}

void addItems(Buffer& buffer, const MixSpan& span, const MediaTrack& track) {
    for (const MediaItem* item : track.items) {
        if (item->activeTake < 0 ||
            static_cast<std::size_t>(item->activeTake) >= item->takes.size()) {
            continue;
        }
        const MediaItem_Take& take = *item->takes[static_cast<std::size_t>(item->activeTake)];
        const auto* source = dynamic_cast<const StandinPcmSource*>(take.source.get());
        if (source != nullptr && source->rate() > 0.0) {
            addSource(buffer, span, *source, item->info.at("D_POSITION"), item->info.at("D_LENGTH"),
                      take.info.at("D_VOL"));
        }
    }
}

// The static Norm Gain stage stores 1.0 and its gain in tenths of a decibel as two
// little-endian floats, in base64.
std::optional<double> staticNormGainDb(const std::string& state) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : state) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos) {
            break;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFFu));
        }
    }
    if (bytes.size() < 8) {
        return std::nullopt;
    }
    float tenths = 0.0F;
    std::memcpy(&tenths, bytes.data() + 4, sizeof tenths);
    return static_cast<double>(tenths) / 10.0;
}

bool sameFileName(const std::string& a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The FX's gain at a time, or none for an FX that passes the sound through.
std::optional<ControlCurve> fxGain(const MediaTrack& track, const Fx& fx, const MixSpan& span) {
    if (fx.ident == kTestGainFxIdent && !fx.parameters.empty()) {
        return ControlCurve(2.0 * fx.parameters[0].value, findFxEnvelope(track, fx, 0), false);
    }
    if (fx.ident == kSlowSettlingFxIdent && !fx.parameters.empty()) {
        const Parameter& gain = fx.parameters[0];
        const bool settled =
            !gain.writtenAt ||
            span.now - *gain.writtenAt >= std::chrono::duration<double>(span.settlingSeconds);
        return ControlCurve(2.0 * (settled ? gain.value : gain.valueBeforeWrite), nullptr, false);
    }
    if (sameFileName(fx.ident, "Tonvik_Norm_Gain_Static.jsfx") && fx.serializedState) {
        const std::optional<double> db = staticNormGainDb(*fx.serializedState);
        return db ? std::optional(ControlCurve(std::pow(10.0, *db / 20.0), nullptr, false))
                  : std::nullopt;
    }
    if (sameFileName(fx.ident, "tonvik_norm_gain.jsfx") && !fx.parameters.empty()) {
        const Parameter& gain = fx.parameters[0];
        const double db = gain.minimum + gain.value * (gain.maximum - gain.minimum);
        return ControlCurve(std::pow(10.0, db / 20.0), nullptr, false);
    }
    return std::nullopt;
}

ControlCurve wetCurve(const MediaTrack& track, const Fx& fx) {
    const auto wetAt = std::find_if(fx.parameters.begin(), fx.parameters.end(),
                                    [](const Parameter& p) { return p.ident == ":wet"; });
    return wetAt == fx.parameters.end()
               ? ControlCurve(1.0, nullptr, false)
               : ControlCurve(
                     wetAt->value,
                     findFxEnvelope(track, fx, static_cast<int>(wetAt - fx.parameters.begin())),
                     false);
}

void applyLowPassFx(Buffer& buffer, const MixSpan& span, const MediaTrack& track, const Fx& fx) {
    const ControlCurve cutoff(fx.parameters[0].value, findFxEnvelope(track, fx, 0), false);
    const ControlCurve wet = wetCurve(track, fx);
    applyLowPass(
        buffer, span.rate, [&](std::size_t frame) { return cutoff.at(span.timeOf(frame)); },
        [&](std::size_t frame) { return wet.at(span.timeOf(frame)); });
}

void applyFx(Buffer& buffer, const MixSpan& span, const MediaTrack& track) {
    for (const Fx& fx : track.fx) {
        if (fx.enabled && fx.ident == kTestLowPassFxIdent && !fx.parameters.empty()) {
            applyLowPassFx(buffer, span, track, fx);
            continue;
        }
        const std::optional<ControlCurve> gain =
            fx.enabled ? fxGain(track, fx, span) : std::nullopt;
        if (!gain) {
            continue;
        }
        const ControlCurve wet = wetCurve(track, fx);
        for (std::size_t frame = 0; frame < span.frames; ++frame) {
            const double time = span.timeOf(frame);
            const double factor = 1.0 + wet.at(time) * (gain->at(time) - 1.0);
            buffer[2 * frame] *= factor;
            buffer[2 * frame + 1] *= factor;
        }
    }
}

class MasterMix {
  public:
    MasterMix(const ReaProject& project, const MixSpan& span, MixBufferPool& pool)
        : project_(project), span_(span), pool_(pool) {
        soloActive_ = std::any_of(project.tracks.begin(), project.tracks.end(),
                                  [](const MediaTrack* t) { return t->info.at("I_SOLO") != 0.0; });
    }

    Buffer run() {
        Buffer master = masterOutput();
        giveBackOutputs();
        return master;
    }

    HardwareOutputs hardwareOutputs() {
        HardwareOutputs device;
        Buffer master = masterOutput();
        route(device, *project_.master, master);
        pool_.giveBack(std::move(master));
        for (const MediaTrack* track : project_.tracks) {
            if (audible(*track) && !track->hardwareOutputs.empty()) {
                route(device, *track, output(*track));
            }
        }
        giveBackOutputs();
        return device;
    }

  private:
    Buffer masterOutput() {
        Buffer master = pool_.zeros(2 * span_.frames);
        for (const MediaTrack* track : project_.tracks) {
            if (audible(*track) && track->info.at("B_MAINSEND") != 0.0) {
                addInto(master, output(*track));
            }
        }
        applyFx(master, span_, *project_.master);
        trackFader(*project_.master).apply(master, span_);
        return master;
    }

    void giveBackOutputs() {
        for (auto& [track, buffer] : outputs_) {
            pool_.giveBack(std::move(buffer));
        }
        outputs_.clear();
    }

    // The signal through each of the track's hardware outputs, into the device's pairs.
    void route(HardwareOutputs& device, const MediaTrack& track, const Buffer& signal) {
        for (const Send& output : track.hardwareOutputs) {
            const auto value = [&](const char* key) {
                const auto found = output.info.find(key);
                return found == output.info.end() ? 0.0 : found->second;
            };
            if (value("I_SRCCHAN") < 0.0) {
                continue;
            }
            const Fader fader{ControlCurve(value("D_VOL"), nullptr, true),
                              ControlCurve(value("D_PAN"), nullptr, false), value("B_PHASE") != 0.0,
                              value("B_MUTE") != 0.0};
            Buffer part = pool_.copyOf(signal);
            fader.apply(part, span_);
            const int pair = static_cast<int>(value("I_DSTCHAN")) & 1023;
            auto [at, added] = device.try_emplace(pair);
            if (added) {
                at->second.assign(part.size(), 0.0);
            }
            addInto(at->second, part);
            pool_.giveBack(std::move(part));
        }
    }

    bool audible(const MediaTrack& track) const {
        return !soloActive_ || track.info.at("I_SOLO") != 0.0;
    }

    static void addInto(Buffer& sum, const Buffer& part) {
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i] += part[i];
        }
    }

    // The track's post-fader output; a send loop feeds silence back.
    const Buffer& output(const MediaTrack& track) {
        const auto done = outputs_.find(&track);
        if (done != outputs_.end()) {
            return done->second;
        }
        Buffer buffer = pool_.zeros(2 * span_.frames);
        if (visiting_.insert(&track).second) {
            addItems(buffer, span_, track);
            addReceives(buffer, track);
            applyFx(buffer, span_, track);
            trackFader(track).apply(buffer, span_);
            visiting_.erase(&track);
        }
        return outputs_.emplace(&track, std::move(buffer)).first->second;
    }

    void addReceives(Buffer& buffer, const MediaTrack& destination) {
        for (const MediaTrack* source : project_.tracks) {
            if (!audible(*source) || visiting_.count(source) != 0) {
                continue;
            }
            for (std::size_t send = 0; send < source->sends.size(); ++send) {
                if (source->sends[send].destination != &destination) {
                    continue;
                }
                Buffer part = pool_.copyOf(output(*source));
                sendFader(*source, static_cast<int>(send)).apply(part, span_);
                addInto(buffer, part);
                pool_.giveBack(std::move(part));
            }
        }
    }

    const ReaProject& project_;
    MixSpan span_;
    MixBufferPool& pool_;
    bool soloActive_ = false;
    std::map<const MediaTrack*, Buffer> outputs_;
    std::set<const MediaTrack*> visiting_;
};

} // namespace

HardwareOutputs ReaperStandin::mixHardwareOutputs(ReaProject* project, double start,
                                                  std::size_t frames, double rate) {
    return MasterMix(*project, MixSpan{start, rate, frames, clock(), slowFxSettlingSeconds},
                     mixBuffers_)
        .hardwareOutputs();
}

std::vector<double> ReaperStandin::mixMaster(ReaProject* project, double start, std::size_t frames,
                                             double rate) {
    return MasterMix(*project, MixSpan{start, rate, frames, clock(), slowFxSettlingSeconds},
                     mixBuffers_)
        .run();
}

} // namespace tonvik::standin
