// What the simulated host's plug-ins say about their values: steps, raw scales, value texts,
// parameter groups, and REAPER's own texts and fader curve for volumes and pans.

#include "standin/reaper/StandinFader.h"
#include "standin/reaper/StandinFxLookup.h"
#include "standin/reaper/StandinLowPass.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace tonvik::standin {

namespace {

// A plug-in's text of a normalised value; empty when it cannot say.
std::string valueText(const Fx& fx, double value, bool current) {
    // Such a plug-in answers only for the value its parameter holds now. The format calls read the
    // empty text as failure and return false.
    if (fx.formatting == Formatting::currentValueOnly && !current) {
        return {};
    }
    std::array<char, 64> text{};
    // Tested before the idents, so this setting overrides them: even the gain FX then writes 0.5
    // as "0.500".
    if (fx.formatting == Formatting::bareNumbers) {
        std::snprintf(text.data(), text.size(), "%.3f", value);
    } else if (fx.ident == kTestGainFxIdent || fx.ident == kSlowSettlingFxIdent) {
        // The normalised range covers gain 0 to 2: 0.5 is gain 1 and gives "0.0 dB", 1.0 is gain 2
        // and gives "6.0 dB". Gain 0 has no finite logarithm and takes the other branch.
        const double gain = 2.0 * value;
        if (gain > 0.0) {
            std::snprintf(text.data(), text.size(), "%.1f dB", 20.0 * std::log10(gain));
        } else {
            std::snprintf(text.data(), text.size(), "-inf dB");
        }
    } else if (fx.ident == kTestLowPassFxIdent) {
        std::snprintf(text.data(), text.size(), "%.0f Hz", lowPassCutoffHz(value));
    } else {
        // Every other plug-in gets a linear scale of 1000 Hz, so 0.25 reads "250.0 Hz".
        std::snprintf(text.data(), text.size(), "%.1f Hz", value * 1000.0);
    }
    return text.data();
}

bool trackFxGetParameterStepSizes(MediaTrack* track, int fx, int parameter, double* step,
                                  double* smallStep, double* largeStep, bool* isToggle) {
    StandinCall call("TrackFX_GetParameterStepSizes");
    const Parameter* found = liveParameter(call, track, fx, parameter);
    // A continuous parameter has no step to report; the false return then leaves all four outputs
    // unwritten.
    if (found == nullptr || (!found->toggle && !found->step)) {
        return false;
    }
    // A toggle moves by a whole 1.0 even if it also has a step. Otherwise the check above
    // guarantees that step holds a value. The same size answers for the normal, small and large
    // step.
    const double size = found->toggle ? 1.0 : *found->step;
    for (double* out : {step, smallStep, largeStep}) {
        if (out != nullptr) {
            *out = size;
        }
    }
    if (isToggle != nullptr) {
        *isToggle = found->toggle;
    }
    return true;
}

double rawValue(const Parameter& parameter, double normalized) {
    return parameter.minimum + normalized * (parameter.maximum - parameter.minimum);
}

double trackFxGetParamEx(MediaTrack* track, int fx, int parameter, double* minimum, double* maximum,
                         double* mid) {
    StandinCall call("TrackFX_GetParamEx");
    const Parameter* found = liveParameter(call, track, fx, parameter);
    // A missing parameter answers with the range of a default Parameter, so the outputs are
    // written in either case and only the return value falls back to 0.0.
    const Parameter none;
    const Parameter& answer = found == nullptr ? none : *found;
    if (minimum != nullptr) {
        *minimum = answer.minimum;
    }
    if (maximum != nullptr) {
        *maximum = answer.maximum;
    }
    if (mid != nullptr) {
        *mid = answer.mid;
    }
    return found == nullptr ? 0.0 : rawValue(answer, answer.value);
}

bool trackFxGetFormattedParamValue(MediaTrack* track, int fx, int parameter, char* text,
                                   int textSize) {
    StandinCall call("TrackFX_GetFormattedParamValue");
    const Fx* plugin = liveFx(call, track, fx);
    const Parameter* found = liveParameter(call, track, fx, parameter);
    // The plug-in is dereferenced only once a parameter was found, which relies on liveParameter
    // finding none where liveFx finds no FX. Passing true lets plug-ins that format only their
    // current value answer here.
    copyToBuffer(found == nullptr ? std::string() : valueText(*plugin, found->value, true), text,
                 textSize);
    return found != nullptr;
}

// Formats any value as text without setting it; some plug-ins cannot.
std::string formattedValue(const StandinCall& call, MediaTrack* track, int fx, int parameter,
                           double normalized) {
    const Fx* plugin = liveFx(call, track, fx);
    const Parameter* found = liveParameter(call, track, fx, parameter);
    if (found == nullptr) {
        return {};
    }
    // Passes false even when the value happens to equal the current one, so a plug-in limited to
    // its current value refuses here every time.
    return valueText(*plugin, normalized, false);
}

bool trackFxFormatParamValueNormalized(MediaTrack* track, int fx, int parameter, double value,
                                       char* text, int textSize) {
    StandinCall call("TrackFX_FormatParamValueNormalized");
    const std::string formatted = formattedValue(call, track, fx, parameter, value);
    copyToBuffer(formatted, text, textSize);
    // The text itself decides success: a missing parameter and a plug-in that cannot format both
    // end as an empty buffer and false.
    return !formatted.empty();
}

// Takes a raw value.
bool trackFxFormatParamValue(MediaTrack* track, int fx, int parameter, double value, char* text,
                             int textSize) {
    StandinCall call("TrackFX_FormatParamValue");
    const Parameter* found = liveParameter(call, track, fx, parameter);
    std::string formatted;
    // An empty range would divide by zero, so it gives no text. In a range of -12 to 12, raw 6
    // becomes 18 / 24 = 0.75 before formatting.
    if (found != nullptr && found->maximum > found->minimum) {
        const double normalized = (value - found->minimum) / (found->maximum - found->minimum);
        formatted = formattedValue(call, track, fx, parameter, normalized);
    }
    copyToBuffer(formatted, text, textSize);
    return !formatted.empty();
}

// As REAPER: no answer, and a parameter without a group (or none at all) leaves the buffer
// as it was.
void trackFxGetParamSectionName(MediaTrack* track, int fx, int parameter, char* name,
                                int nameSize) {
    StandinCall call("TrackFX_GetParamSectionName");
    const Parameter* found = liveParameter(call, track, fx, parameter);
    if (found != nullptr && !found->section.empty()) {
        copyToBuffer(found->section, name, nameSize);
    }
}

// REAPER's own wording of volumes and pans differs from the adapter's fallbacks, so tests see
// which one answered.
void mkvolstr(char* text, double volume) {
    StandinCall call("mkvolstr");
    std::array<char, 64> buffer{};
    // Zero and negative volumes have no finite decibel value. Others carry their sign even at
    // unity: 1.0 gives "+0.00dB" and 0.5 gives "-6.02dB".
    if (volume <= 0.0) {
        std::snprintf(buffer.data(), buffer.size(), "-inf");
    } else {
        std::snprintf(buffer.data(), buffer.size(), "%+.2fdB", 20.0 * std::log10(volume));
    }
    // The signature carries no size, so the caller's buffer must hold 64 characters. A failed call
    // gives empty text.
    copyToBuffer(call.failed() ? "" : buffer.data(), text, 64);
}

void mkpanstr(char* text, double pan) {
    StandinCall call("mkpanstr");
    std::array<char, 64> buffer{};
    // Less than half a percent off centre counts as centre, so 0.004 gives "C". Beyond that the
    // letter replaces the sign: -0.25 gives "25%L".
    if (std::fabs(pan) < 0.005) {
        std::snprintf(buffer.data(), buffer.size(), "C");
    } else {
        std::snprintf(buffer.data(), buffer.size(), "%.0f%%%c", std::fabs(pan) * 100.0,
                      pan < 0 ? 'L' : 'R');
    }
    copyToBuffer(call.failed() ? "" : buffer.data(), text, 64);
}

// The fader curve works on linear gain, so decibels are converted first: 0 dB becomes 1.0 and -20
// dB becomes 0.1.
double db2slider(double decibels) {
    StandinCall call("DB2SLIDER");
    return call.failed() ? 0.0 : faderPositionOfGain(std::pow(10.0, decibels / 20.0));
}

// Goes the opposite way to db2slider, from position to gain to decibels. The 0.0 of a failed call
// is also what unity gain gives, so the number alone does not show failure.
double slider2db(double slider) {
    StandinCall call("SLIDER2DB");
    return call.failed() ? 0.0 : 20.0 * std::log10(faderGainOfPosition(slider));
}

} // namespace

void ReaperStandin::serveFxText() {
    serve<reaperapi::TrackFX_GetParameterStepSizes>(&trackFxGetParameterStepSizes);
    serve<reaperapi::TrackFX_GetParamEx>(&trackFxGetParamEx);
    serve<reaperapi::TrackFX_GetFormattedParamValue>(&trackFxGetFormattedParamValue);
    serve<reaperapi::TrackFX_FormatParamValue>(&trackFxFormatParamValue);
    serve<reaperapi::TrackFX_FormatParamValueNormalized>(&trackFxFormatParamValueNormalized);
    serve<reaperapi::TrackFX_GetParamSectionName>(&trackFxGetParamSectionName);
    serve<reaperapi::mkvolstr>(&mkvolstr);
    serve<reaperapi::mkpanstr>(&mkpanstr);
    serve<reaperapi::DB2SLIDER>(&db2slider);
    serve<reaperapi::SLIDER2DB>(&slider2db);
}

} // namespace tonvik::standin
