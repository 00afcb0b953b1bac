// The simulated host's file sources: what a source opened on a file answers, before and after
// its first read, which files it refuses, and that it holds no file open.

#include "OpenFileRoom.h"
#include "standin/reaper/StandinPcmSource.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tonvik::test {
namespace {

namespace fs = std::filesystem;

class StandinPcmSourceFileTest : public ::testing::Test {
  protected:
    const fs::path folder =
        fs::temp_directory_path() / ("standin-pcm-source-" + std::to_string(getpid()));
    // Three frames of two channels at 8 kHz.
    const std::vector<double> written{0.5, -0.5, 0.25, -0.25, 0.125, -0.125};

    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    std::string file(const std::string& name, bool wav = true) {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(standin::writeAudioFile(path, written, 2, 8000.0, wav));
        return path;
    }

    static std::vector<double> read(standin::StandinPcmSource& source, double start, int frames) {
        std::vector<double> samples(static_cast<std::size_t>(frames) * 2, 9.0);
        PCM_source_transfer_t block{};
        block.startSeconds = start;
        block.sampleRate = 8000.0;
        block.channelCount = 2;
        block.framesWanted = frames;
        block.samples = samples.data();
        source.GetSamples(&block);
        samples.resize(static_cast<std::size_t>(block.framesDelivered) * 2);
        return samples;
    }
};

// The header answers before any sample is read; the samples are the file's, also once the file
// is gone after the first read, and a copy reads them too. A file gone before the first read
// reads as silence of the header's length, as a file offline does.
TEST_F(StandinPcmSourceFileTest, ASourceAnswersFromTheFileItOpened) {
    const std::string path = file("tone.wav");
    const auto source = standin::StandinPcmSource::fromFile(path);
    const auto unread = standin::StandinPcmSource::fromFile(path);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(unread, nullptr);
    EXPECT_EQ(source->GetNumChannels(), 2);
    EXPECT_EQ(source->GetSampleRate(), 8000.0);
    EXPECT_EQ(source->frameCount(), 3u);
    EXPECT_DOUBLE_EQ(source->GetLength(), 3.0 / 8000.0);
    EXPECT_EQ(std::string(source->GetFileName()), path);

    std::unique_ptr<PCM_source> copy(source->Duplicate());
    fs::remove(path);
    EXPECT_EQ(read(*source, 0.0, 4), written);
    EXPECT_EQ(read(*source, 2.0 / 8000.0, 1),
              std::vector<double>(written.end() - 2, written.end()));
    EXPECT_EQ(source->interleaved(), written);
    EXPECT_EQ(read(*static_cast<standin::StandinPcmSource*>(copy.get()), 0.0, 3), written);
    EXPECT_DOUBLE_EQ(unread->GetLength(), 3.0 / 8000.0);
    EXPECT_EQ(read(*unread, 0.0, 3), std::vector<double>(written.size(), 0.0));

    // The same for an AIFF file, its 24-bit samples being exact at these values.
    const auto aiff = standin::StandinPcmSource::fromFile(file("tone.aif", false));
    ASSERT_NE(aiff, nullptr);
    EXPECT_EQ(aiff->frameCount(), 3u);
    EXPECT_EQ(aiff->interleaved(), written);
}

// A project holds more sources than a process may hold files open: under a limit of a few
// more files than the process holds, many times that many sources open, read their file, and
// leave room for a render to be written.
TEST_F(StandinPcmSourceFileTest, SourcesHoldNoFileOpen) {
    const std::string path = file("tone.wav");
    const OpenFileRoom room(16);
    ASSERT_TRUE(room.lowered());
    std::vector<std::unique_ptr<standin::StandinPcmSource>> sources;
    for (int k = 0; k < 160; ++k) {
        sources.push_back(standin::StandinPcmSource::fromFile(path));
        ASSERT_NE(sources.back(), nullptr) << "source " << k;
    }
    EXPECT_TRUE(standin::writeAudioFile((folder / "render.wav").string(), written, 2, 8000.0));
    for (const auto& source : sources) {
        EXPECT_EQ(read(*source, 0.0, 3), written);
    }
}

TEST_F(StandinPcmSourceFileTest, FilesWithoutAudioOpenNoSource) {
    const fs::path text = folder / "notes.wav";
    std::ofstream(text) << "not a sound file\n";
    const fs::path empty = folder / "empty.wav";
    EXPECT_TRUE(standin::writeAudioFile(empty.string(), {}, 2, 8000.0));
    for (const fs::path& path : {folder / "missing.wav", text, empty, folder}) {
        EXPECT_EQ(standin::StandinPcmSource::fromFile(path.string()), nullptr) << path;
    }
}

} // namespace
} // namespace tonvik::test
