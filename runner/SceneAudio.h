#pragma once

// Sound for the Listen Run host: the scene's synthesised sources, the listener's measure, and
// the independent loudness of a file as the report gives it.

#include "runner/ListenScene.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::host {

// The source as interleaved stereo samples at the rate, for the given seconds.
std::vector<double> synthesiseSource(const SceneSource& source, double rate, double seconds);

struct Loudness {
    double integratedLufs = 0.0;
    double truePeakDbtp = 0.0;
};

// A stretch of the project's timeline as it was heard: where the play position stood at its
// start, and how many frames at what rate.
struct HeardStretch {
    double position = 0.0;
    std::size_t frames = 0;
    double rate = 0.0;
};

// What is heard, taken in as it comes: each block is analysed once as it is added, into the
// power spectrum (mono sum, sine-windowed frames of 4096 at half overlap, every sample weighing
// the same) and libebur128's loudness and true peak of the stereo signal; the answers are read
// from what was gathered, the last samples closed with silence.
class HeardSound {
  public:
    HeardSound();
    ~HeardSound();
    HeardSound(const HeardSound&) = delete;
    HeardSound& operator=(const HeardSound&) = delete;

    // Interleaved audio at the rate; a block at another rate than the first is not taken.
    void add(const std::vector<double>& interleaved, int channels, double rate, double gain = 1.0);
    double seconds() const;
    // None for silence.
    std::optional<double> centroidHz() const;
    // The level of each whole octave band below half the rate (edges at 22.1 Hz x 2^n; the top
    // band takes the rest up to half the rate), as a share of the whole spectrum in dB, no lower
    // than -30 dB; none for silence.
    std::optional<std::vector<double>> octaveBandsDb() const;
    std::optional<Loudness> loudness() const;

  private:
    void analyseFrame();
    // The power spectrum of everything added.
    std::vector<double> power() const;

    double rate_ = 0.0;
    std::size_t frames_ = 0;
    std::vector<double> pending_; // mono samples not yet in a whole frame
    std::vector<double> magnitude_;
    struct Meter;
    std::unique_ptr<Meter> meter_;
};

// Integrated loudness and true peak of interleaved audio, measured with libebur128; none for
// silence or what cannot be measured.
std::optional<Loudness> measureLoudness(const std::vector<double>& interleaved, int channels,
                                        double rate);

// Integrated loudness (LUFS) of an audio file, read with libsndfile; none when it cannot be
// read or measured.
std::optional<double> fileLoudnessLufs(const std::string& path);
// The stretches of interleaved audio that starts at `start` on the project's timeline and
// repeats past its end (as the audition's loop repeats it), taken one after another as they
// were heard: a block that crosses the end goes on from the start. Each frame is the sound's
// nearest to where the block's frame lies on the timeline, as REAPER plays an item at its own
// rate: a frame that lies within half a frame of the end, past the sound's last, is silent. What
// lies before the sound is silence.
std::vector<double> heardStretches(const std::vector<double>& interleaved, int channels,
                                   double rate, double start,
                                   const std::vector<HeardStretch>& stretches);
// Integrated loudness (LUFS) of the stretches of an audio file that starts at `fileStart` on the
// project's timeline, taken one after another as they were heard; the file repeats past its end
// (as the audition's loop repeats it), and what lies before it is silence. None when the file
// cannot be read or the stretches hold nothing to measure.
std::optional<double> fileStretchesLoudnessLufs(const std::string& path, double fileStart,
                                                const std::vector<HeardStretch>& stretches);

} // namespace tonvik::host
