#pragma once

// A scene with the probe's render folder and helpers that write and read real WAV files.

#include "ReaperScene.h"
#include "reaper/render/ReaperRenderFiles.h"
#include "standin/reaper/StandinPcmSource.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace tonvik::test {

class ReaperRenderScene : public ReaperScene {
  protected:
    std::filesystem::path folder = probeRenderDir(api());

    ReaperRenderScene() { std::filesystem::create_directories(folder); }

    // Stereo sine segments: (amplitude in dBFS, seconds) in a row, at 1 kHz and 48 kHz.
    static std::vector<double> sineSegments(const std::vector<std::pair<double, double>>& parts,
                                            double frequency = 1000.0, double rate = 48000.0,
                                            double phase = 0.0) {
        std::vector<double> samples;
        std::size_t frame = 0;
        for (const auto& [dbfs, seconds] : parts) {
            const double amplitude = std::pow(10.0, dbfs / 20.0);
            const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
            for (std::size_t i = 0; i < frames; ++i, ++frame) {
                const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequency *
                                                              static_cast<double>(frame) / rate +
                                                          phase);
                samples.push_back(value);
                samples.push_back(value);
            }
        }
        return samples;
    }

    // A render media file in the render folder.
    std::string writeRender(const std::string& name, const std::vector<double>& stereo,
                            double rate = 48000.0) {
        const std::string path =
            (folder / (std::string(kProbeRenderPrefix) + name + ".wav")).string();
        EXPECT_TRUE(standin::writeAudioFile(path, stereo, 2, rate));
        return path;
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
};

} // namespace tonvik::test
