// Names longer than REAPER's 256-byte name buffers: what is read back is whole UTF-8.

#include "ReaperScene.h"
#include "reaper/ReaperObjectReaders.h"

#include <string>

namespace tonvik::test {
namespace {

using ReaperNameBufferTest = ReaperScene;

// Every byte of a continuation follows a lead byte that announced it.
bool wholeUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80u ? 1 : lead >= 0xF0u ? 4 : lead >= 0xE0u ? 3 : 2;
        if ((lead & 0xC0u) == 0x80u || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0u) != 0x80u) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

TEST_F(ReaperNameBufferTest, ANameCutByTheBufferKeepsWholeCharacters) {
    const std::string cut = std::string(254, 'a') + "\xC3\xA9";  // 256 bytes: é is cut
    const std::string fits = std::string(253, 'a') + "\xC3\xA9"; // 255 bytes fill the buffer
    const std::string four = std::string(253, 'a') + "\xF0\x9F\x8E\xB5"; // 257 bytes
    for (const std::string& name : {cut, fits, four}) {
        MediaTrack* track = host.addTrack(project, name);
        const int fx = host.addFx(track, name, {{name, "p", 0.5}});
        for (const std::string& read : {readTrackName(api(), track), readFxName(api(), track, fx),
                                        readParamName(api(), track, fx, 0)}) {
            EXPECT_TRUE(wholeUtf8(read));
            EXPECT_EQ(read, name == fits ? fits : std::string(name.size() == 256 ? 254 : 253, 'a'));
        }
    }
}

} // namespace
} // namespace tonvik::test
