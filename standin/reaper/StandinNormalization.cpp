// CalculateNormalization of the simulated host, measured with libebur128: the factor that
// moves the source's integrated loudness (normalizeTo 0) or true peak (3) to the target.
// Silence has no loudness, so it answers one factor for every target (StandinReadings); other kinds
// of normalisation are not simulated and answer 0.

#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinPcmSource.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tonvik::standin {

namespace {

struct Ebur128Closer {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// Integrated loudness in LUFS and true peak in dBTP; -inf for silence.
void measure(StandinPcmSource& source) {
    const auto channels = static_cast<unsigned>(source.channels());
    std::unique_ptr<ebur128_state, Ebur128Closer> state(
        ebur128_init(channels, static_cast<unsigned long>(std::lround(source.rate())),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    source.integratedLoudness = -HUGE_VAL;
    source.truePeak = -HUGE_VAL;
    if (!state || ebur128_add_frames_double(state.get(), source.interleaved().data(),
                                            source.frameCount()) != EBUR128_SUCCESS) {
        return;
    }
    double loudness = -HUGE_VAL;
    if (ebur128_loudness_global(state.get(), &loudness) == EBUR128_SUCCESS) {
        source.integratedLoudness = loudness;
    }
    double peak = 0.0;
    for (unsigned channel = 0; channel < channels; ++channel) {
        double channelPeak = 0.0;
        if (ebur128_true_peak(state.get(), channel, &channelPeak) == EBUR128_SUCCESS) {
            peak = std::max(peak, channelPeak);
        }
    }
    source.truePeak = peak > 0.0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
}

double calculateNormalization(PCM_source* source, int normalizeTo, double target, double, double) {
    StandinCall call("CalculateNormalization");
    auto* own = call.failed() ? nullptr : dynamic_cast<StandinPcmSource*>(source);
    if (own == nullptr || own->frameCount() == 0 ||
        (normalizeTo != reaperapi::kNormalizeLoudness &&
         normalizeTo != reaperapi::kNormalizeTruePeak)) {
        return 0.0;
    }
    if (!own->integratedLoudness) {
        measure(*own);
    }
    const double measured =
        normalizeTo == reaperapi::kNormalizeLoudness ? *own->integratedLoudness : *own->truePeak;
    if (!std::isfinite(measured)) {
        return call.host().readings.silenceNormalization;
    }
    return std::pow(10.0, (target - measured) / 20.0);
}

} // namespace

void ReaperStandin::serveNormalization() {
    serve<reaperapi::CalculateNormalization>(&calculateNormalization);
}

} // namespace tonvik::standin
