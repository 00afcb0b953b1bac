// Render settings, the audio device and REAPER's render action in the simulated host.
//
// A render reads the project's render settings as REAPER does and writes the master mix with
// libsndfile (64-bit float samples, so tests read back exactly what was mixed) plus a
// ".reapeaks" side file. Settings other than the probe's change what is written: another
// render source writes nothing, other bounds render the whole project, a tail lengthens the
// file, normalising rescales it, one channel folds it to mono, another format writes an AIFF
// file, and adding to the project puts the render on a new track.

#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace tonvik::standin {

namespace {

// GetSetProjectInfo_String's callers hand over 4096 bytes.
constexpr int kProjectInfoTextBuffer = 4096;

// Only keys that the project already holds are served; another key reads as 0 and cannot be added
// by setting it. After a set the answer is the new value.
double getSetProjectInfo(ReaProject* project, const char* key, double value, bool set) {
    StandinCall call("GetSetProjectInfo");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr || key == nullptr) {
        return 0.0;
    }
    const auto found = resolved->renderNumbers.find(key);
    if (found == resolved->renderNumbers.end()) {
        return 0.0;
    }
    if (set) {
        found->second = value;
        call.host().touch(resolved);
        // The prefix covers both PROJECT_SRATE and PROJECT_SRATE_USE. The value is stored first
        // because projectRateChanged reads it from the map.
        if (found->first.starts_with("PROJECT_SRATE")) {
            call.host().projectRateChanged(resolved);
        }
    }
    return found->second;
}

// The same buffer is input when setting and output when reading. The call carries no size, so a
// read relies on the caller's buffer having kProjectInfoTextBuffer bytes.
bool getSetProjectInfoString(ReaProject* project, const char* key, char* value, bool set) {
    StandinCall call("GetSetProjectInfo_String");
    ReaProject* resolved = call.failed() ? nullptr : call.host().resolveProject(project);
    if (resolved == nullptr || key == nullptr || value == nullptr) {
        return false;
    }
    const auto found = resolved->renderTexts.find(key);
    if (found == resolved->renderTexts.end()) {
        return false;
    }
    if (set) {
        found->second = value;
        call.host().touch(resolved);
    } else {
        copyToBuffer(found->second, value, kProjectInfoTextBuffer);
    }
    return true;
}

bool getAudioDeviceInfo(const char* attribute, char* value, int valueSize) {
    StandinCall call("GetAudioDeviceInfo");
    ReaperStandin& host = call.host();
    if (call.failed() || attribute == nullptr || std::string_view(attribute) != "SRATE" ||
        !host.audioRunning()) {
        return false;
    }
    // to_chars writes no terminator, so the last byte is held back for the NUL set at written.ptr.
    std::array<char, 32> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size() - 1, host.deviceRate());
    *written.ptr = '\0';
    // deviceRateText, when set, replaces the number, so a test can choose the text the caller has
    // to parse.
    copyToBuffer(host.deviceRateText.value_or(text.data()), value, valueSize);
    return true;
}

void audioQuitCall() {
    StandinCall call("Audio_Quit");
    if (!call.failed()) {
        call.host().audioQuit();
    }
}

void audioInitCall() {
    StandinCall call("Audio_Init");
    if (!call.failed()) {
        call.host().audioInit();
    }
}

// The project forces a rate only when the switch is on and the rate is positive: with
// PROJECT_SRATE_USE 1 and PROJECT_SRATE 48000 it gives 48000, with the switch at 0 nothing. A null
// project gives nothing, which audioInit needs when no project is active.
std::optional<double> forcedRate(const ReaProject* project) {
    if (project == nullptr || project->renderNumbers.at("PROJECT_SRATE_USE") == 0.0) {
        return std::nullopt;
    }
    const double rate = project->renderNumbers.at("PROJECT_SRATE");
    return rate > 0.0 ? std::optional(rate) : std::nullopt;
}

// The end of the project's last item.
double projectLength(const ReaProject& project) {
    // Stays 0 without items, so a whole-project render of an empty project has no length unless a
    // tail adds some.
    double end = 0.0;
    for (const MediaTrack* track : project.tracks) {
        for (const MediaItem* item : track->items) {
            end = std::max(end, item->info.at("D_POSITION") + item->info.at("D_LENGTH"));
        }
    }
    return end;
}

// With a pattern, RENDER_FILE is the folder and the pattern the name; without one, RENDER_FILE is
// the whole path. The extension is appended, not replaced, so "mix.v2" becomes "mix.v2.wav".
std::filesystem::path renderPath(const ReaProject& project, bool wav) {
    const std::string& file = project.renderTexts.at("RENDER_FILE");
    const std::string& pattern = project.renderTexts.at("RENDER_PATTERN");
    std::filesystem::path path =
        pattern.empty() ? std::filesystem::path(file) : std::filesystem::path(file) / pattern;
    path += wav ? ".wav" : ".aif";
    return path;
}

// Scales up as well as down: a peak of 0.5 with target 1.0 doubles each sample. Silence is left as
// it is, since its peak of 0 would be a divisor.
void normalisePeak(std::vector<double>& samples, double target) {
    double peak = 0.0;
    for (const double sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    if (peak > 0.0 && target > 0.0) {
        for (double& sample : samples) {
            sample *= target / peak;
        }
    }
}

// In place: frame f is written after both samples it reads, which sit at 2f and 2f + 1.
void foldToMono(std::vector<double>& samples) {
    const std::size_t frames = samples.size() / 2;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        samples[frame] = 0.5 * (samples[2 * frame] + samples[2 * frame + 1]);
    }
    // Shrunk only after the loop, which reads up to the old end. The samples 1, 0, 0.5, 0.5 become
    // 0.5, 0.5.
    samples.resize(frames);
}

} // namespace

void ReaperStandin::serveRender() {
    serve<reaperapi::GetSetProjectInfo>(&getSetProjectInfo);
    serve<reaperapi::GetSetProjectInfo_String>(&getSetProjectInfoString);
    serve<reaperapi::GetAudioDeviceInfo>(&getAudioDeviceInfo);
    serve<reaperapi::Audio_Quit>(&audioQuitCall);
    serve<reaperapi::Audio_Init>(&audioInitCall);
}

void ReaperStandin::audioQuit() {
    audioRunning_ = false;
}

// The device takes up the active project's forced rate here, or its native rate if there is none.
// Each call counts as a restart, even when audio was already running.
void ReaperStandin::audioInit() {
    audioRunning_ = true;
    ++audioRestarts_;
    deviceRate_ = forcedRate(active_).value_or(deviceNativeRate);
}

void ReaperStandin::projectRateChanged(ReaProject* project) {
    const std::optional<double> forced = forcedRate(project);
    // A running device follows a newly forced rate at once, but only that of the active project.
    // When forcing is switched off, the device keeps its current rate until the next audioInit.
    if (audioRunning_ && project == active_ && forced) {
        deviceRate_ = *forced;
    }
}

// A forced rate wins, then the running device's rate; with audio stopped the native rate is used.
double ReaperStandin::projectSampleRate(ReaProject* project) const {
    return forcedRate(project).value_or(audioRunning_ ? deviceRate_ : deviceNativeRate);
}

std::optional<std::string> ReaperStandin::renderProject(ReaProject* project) {
    if (project == nullptr || project->renderNumbers.at("RENDER_SETTINGS") != 0.0) {
        return std::nullopt; // only the master mix is simulated
    }
    const std::map<std::string, double>& numbers = project->renderNumbers;
    // A render rate of 0 means the project's own rate.
    const double rate =
        numbers.at("RENDER_SRATE") > 0.0 ? numbers.at("RENDER_SRATE") : projectSampleRate(project);
    // Flag 0 takes the stored start and end; any other value renders from 0 to the end of the last
    // item.
    const bool custom = numbers.at("RENDER_BOUNDSFLAG") == 0.0;
    const double start = custom ? numbers.at("RENDER_STARTPOS") : 0.0;
    double end = custom ? numbers.at("RENDER_ENDPOS") : projectLength(*project);
    if (numbers.at("RENDER_TAILFLAG") != 0.0) {
        // The tail is in milliseconds: 500 adds half a second.
        end += numbers.at("RENDER_TAILMS") / 1000.0;
    }
    // Written as negated comparisons so that NaN fails too. It also keeps a negative length from
    // reaching the unsigned frame count.
    if (!(end > start) || !(rate > 0.0)) {
        return std::nullopt;
    }
    // Rounded to the nearest frame, so a product just below a whole number does not lose one: 1.5
    // s at 48000 gives 72000 frames.
    const auto frames = static_cast<std::size_t>(std::llround((end - start) * rate));
    std::vector<double> samples = mixMaster(project, start, frames, rate);
    // Normalising comes before the mono fold, so a mono file can peak below the target: a frame of
    // 1.0 left and 0.0 right folds to 0.5.
    if (numbers.at("RENDER_NORMALIZE") != 0.0) {
        normalisePeak(samples, numbers.at("RENDER_NORMALIZE_TARGET"));
    }
    const int channels = numbers.at("RENDER_CHANNELS") == 1.0 ? 1 : 2;
    if (channels == 1) {
        foldToMono(samples);
    }
    const bool wav = project->renderTexts.at("RENDER_FORMAT") == "evaw";
    const std::filesystem::path path = renderPath(*project, wav);
    // A failure to make the folder is not reported here; it shows when the file cannot be written.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const bool written = writeAudioFile(path.string(), samples, channels, rate, wav);
    // The buffer goes back before the result is checked, so a failed write returns it too. The
    // samples must not be used after this.
    mixBuffers_.giveBack(std::move(samples));
    if (!written) {
        return std::nullopt;
    }
    // The side file is named in one of two ways: for "mix.wav" it is "mix.reapeaks" or
    // "mix.wav.reapeaks".
    std::filesystem::path peaks = path;
    if (peaksReplaceExtension) {
        peaks.replace_extension(".reapeaks");
    } else {
        peaks += ".reapeaks";
    }
    std::ofstream(peaks) << "peaks of " << path.filename().string() << "\n";
    // Done after the write because the new item's source is opened from the rendered file. The
    // item sits at the render's start, on a track named after the file without its extension.
    if (numbers.at("RENDER_ADDTOPROJ") != 0.0) {
        MediaTrack* track = addTrack(project, path.stem().string());
        if (std::unique_ptr<StandinPcmSource> source = StandinPcmSource::fromFile(path)) {
            addSourceItem(track, std::move(source), start);
        }
    }
    renderedFiles_.push_back(path.string());
    // Called last, so the callback finds the audio file, the peaks and any added track in place.
    if (renderWritten) {
        renderWritten(*project, path.string());
    }
    return path.string();
}

} // namespace tonvik::standin
