// The render context's chunk normaliser on chunk text alone, and the pieces of the context that
// need no host: which items the window hears, the media files an item names, their hash.

#include "reaper/render/ReaperRenderContextChunk.h"
#include "reaper/render/ReaperRenderContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tonvik::test {
namespace {

// With no stage GUIDs given, every FX entry counts as ordinary and none collapses to a stage line.
const std::vector<std::string> kNoStages;

// Only the first match changes, so a needle must be long enough to hit the right line: "BYPASS 0 0
// 0\n<VST" picks the EQ's entry. A needle that is missing fails the test but returns the text
// unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// One plug-in's entry runs from its BYPASS line to its WAK line, with the GUID in FXID in between.
// The tests vary bypass and state separately to show that neither counts for a stage.
std::string fxEntry(const std::string& guid, const std::string& bypass, const std::string& state) {
    return "BYPASS " + bypass + " 0 0\n<JS \"Tonvik_Norm_Gain_Static.jsfx\" \"\"\n>\n<JS_SER\n" +
           state + "\n>\nFLOATPOS 0 0 0 0\nFXID " + guid + "\nWAK 0 0\n";
}

// Its GUID {E} is never in the stage list, so this entry has to come through the normaliser word
// for word.
const std::string kEq = "BYPASS 0 0 0\n<VST \"VST: EQ\" eq.vst3 0 \"\" 0\n>\nFXID {E}\nWAK 0 0\n";

// The chain text goes in just before the closing ">" of FXCHAIN, so it must end with a newline.
// The entry in FXCHAIN_REC has no WAK line, which is accepted only because that whole block is
// skipped.
std::string trackChunk(const std::string& chain) {
    return "<TRACK {T}\nNAME \"Vocal\"\nPEAKCOL 16576\nVOLPAN 1 0 -1 -1 1\nMUTESOLO 0 0 0\n"
           "IPHASE 0\nSEL 0\nTRACKHEIGHT 0 0 0 0 0 0\nSHOWINMIX 1 0.6667 0.5 1 0.5 0 0 0\n"
           "AUXRECV 1 0 1 0 0 0 0 0 0 -1:U 0 -1 ''\nAUXRECV 2 0 1 0 0 0 0 0 0 -1:U 0 -1 ''\n"
           "<FXCHAIN\nSHOW 0\nLASTSEL 0\nDOCKED 0\n" +
           chain +
           ">\n<VOLENV2\nEGUID {V}\nACT 1 -1\nVIS 1 1 1\nLANEHEIGHT 0 0\nPT 0 1 0\n"
           "PT 1.5 0.5 0 0 1\n>\n<ITEM\nPOSITION 0\n<SOURCE WAVE\nFILE \"a.wav\"\n>\n>\n"
           "<FXCHAIN_REC\nBYPASS 0 0 0\n>\n>\n";
}

// {N} is the GUID the tests hand to fxEntry, so by default that entry is treated as a Norm Gain
// stage.
std::optional<std::string> normalisedTrack(const std::string& chunk,
                                           const std::vector<std::string>& stages = {"{N}"}) {
    // The flag selects the expected root: true for a TRACK chunk, false for an ITEM chunk.
    return renderContextChunk(chunk, true, stages);
}

TEST(ReaperRenderContextChunkTest, ChangesThatDoNotReachTheRenderGiveTheSameText) {
    const std::string base = trackChunk(kEq + fxEntry("{N}", "0", "AACAPwAAAAA="));
    const std::optional<std::string> expected = normalisedTrack(base);
    // Without this check, two failed normalisations would compare equal and the cases below would
    // pass on nothing.
    ASSERT_TRUE(expected);
    struct Case {
        const char* name;
        std::string chunk;
    };
    // Each case edits the same base text. A field belongs here only if the context may ignore it,
    // or, like VOLPAN, may find it in another place.
    const std::vector<Case> cases = {
        {"colour", replaced(base, "PEAKCOL 16576", "PEAKCOL 255")},
        {"name", replaced(base, "NAME \"Vocal\"", "NAME \"Lead vocal\"")},
        {"height", replaced(base, "TRACKHEIGHT 0 0 0 0 0 0", "TRACKHEIGHT 80 0 0 0 0 0")},
        {"selection", replaced(base, "SEL 0", "SEL 1")},
        {"mixer visibility", replaced(base, "SHOWINMIX 1", "SHOWINMIX 0")},
        {"an empty lane line", replaced(base, "IPHASE 0\n", "IPHASE 0\nLANEREC -1 -1 -1 0\n")},
        {"FX window", replaced(replaced(base, "SHOW 0", "SHOW 2\nFXSEL 1"), "FLOATPOS 0 0 0 0",
                               "FLOATPOS 10 20 300 200\nFLOAT 1 2 3 4")},
        {"mixer fields reordered", replaced(replaced(base, "VOLPAN 1 0 -1 -1 1\n", ""),
                                            "IPHASE 0\n", "IPHASE 0\nVOLPAN 1 0 -1 -1 1\n")},
        {"solo and mute", replaced(base, "MUTESOLO 0 0 0", "MUTESOLO 1 2 0")},
        {"hardware outputs", replaced(base, "IPHASE 0\n", "IPHASE 0\nHWOUT 0 0 1 0 0 0 0 -1\n")},
        {"an item and the record-input chain",
         replaced(replaced(base, "POSITION 0", "POSITION 4"), "<FXCHAIN_REC\n",
                  "<FXCHAIN_REC\nBYPASS 1 0 0\n")},
        {"envelope lane",
         replaced(base, "VIS 1 1 1\nLANEHEIGHT 0 0", "VIS 0 1 1\nLANEHEIGHT 90 0")},
        {"a point's selection", replaced(base, "PT 1.5 0.5 0 0 1", "PT 1.5 0.5 0 0 0")},
        {"Norm Gain gain", trackChunk(kEq + fxEntry("{N}", "0", "AACAPwAA+EE="))},
        {"Norm Gain bypass", trackChunk(kEq + fxEntry("{N}", "1", "AACAPwAAAAA="))},
        {"CRLF and indentation",
         [&] {
             // Every newline becomes "\r\n" plus two spaces, so "A\nB\n" turns into "A\r\n  B\r\n
             // ". The text therefore also ends in a blank, indented remainder that must not count
             // as a line.
             std::string text;
             for (const char c : base) {
                 text += c == '\n' ? std::string("\r\n  ") : std::string(1, c);
             }
             return text;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalisedTrack(c.chunk), expected) << c.name;
    }
}

TEST(ReaperRenderContextChunkTest, ChangesThatReachTheRenderChangeTheText) {
    const std::string base = trackChunk(kEq + fxEntry("{N}", "0", "AACAPwAAAAA="));
    const std::optional<std::string> expected = normalisedTrack(base);
    ASSERT_TRUE(expected);
    // Moving or removing the stage counts although its gain and bypass do not, because its line
    // keeps its place in the chain. For the point "1.5 0.5 0 0 1" the fourth number is compared,
    // while the fifth, its selection, is not.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"volume", replaced(base, "VOLPAN 1 0", "VOLPAN 0.5 0")},
        {"an FX bypassed", replaced(base, "BYPASS 0 0 0\n<VST", "BYPASS 1 0 0\n<VST")},
        {"Norm Gain moved before the EQ", trackChunk(fxEntry("{N}", "0", "AACAPwAAAAA=") + kEq)},
        {"Norm Gain removed", trackChunk(kEq)},
        {"a point's value", replaced(base, "PT 1.5 0.5", "PT 1.5 0.25")},
        {"a point's tension", replaced(base, "PT 1.5 0.5 0 0 1", "PT 1.5 0.5 0 0.3 1")},
    };
    for (const auto& [name, chunk] : cases) {
        const std::optional<std::string> text = normalisedTrack(chunk);
        // A chunk that gives no text must stop the test here, since the next line dereferences the
        // result.
        ASSERT_TRUE(text) << name;
        EXPECT_NE(*text, *expected) << name;
    }
    // A stage is one line naming it; the FX of the chain stay whole.
    EXPECT_NE(expected->find("NORM_STAGE {N}\n"), std::string::npos);
    EXPECT_EQ(expected->find("JS_SER"), std::string::npos);
    EXPECT_NE(expected->find(kEq), std::string::npos);
    EXPECT_EQ(expected->find("<ITEM"), std::string::npos);
    EXPECT_EQ(expected->find("FXCHAIN_REC"), std::string::npos);
}

// MUTESOLO loses its first two values and stays in place, so "1 2 0 extra" becomes "0 extra".
// VOLPAN and IPHASE move to the end of the track in a fixed order, after the receives, which keep
// their own order (2 before 1). PANENV points are padded to seven values with the fifth set to 0,
// so "1 0.5 0" becomes "1 0.5 0 0 0 0 0"; AUXENV points stay as written.
TEST(ReaperRenderContextChunkTest, LinesAreWrittenInTheirCanonicalForm) {
    const std::string chunk =
        "<TRACK\nVOLPAN 1 0\nMUTESOLO 1 2 0 extra\nAUXRECV 2\nAUXRECV 1\nIPHASE 0\n"
        "<PANENV\nPT 1 0.5 0\nPT 2 0.5 5 0.25 1 3 7\n>\n<AUXENV\nPT 1 0.5 0 0 1\n>\n>\n";
    EXPECT_EQ(renderContextChunk(chunk, true, kNoStages),
              "<TRACK\nMUTESOLO 0 extra\n<PANENV\nPT 1 0.5 0 0 0 0 0\nPT 2 0.5 5 0.25 0 3 7\n>\n"
              "<AUXENV\nPT 1 0.5 0 0 1\n>\nAUXRECV 2\nAUXRECV 1\nIPHASE 0\nVOLPAN 1 0\n>\n");
    // For an item, only its position and source are left here; the NOTES block goes together with
    // its contents.
    const std::string item = "<ITEM\nPOSITION 1\nSEL 1\nCOLOR 5 B\nNAME x\nLOCK 1\nGROUP 2\n"
                             "IMGRESOURCEFLAGS 8\nSNAPOFFS 0\n<NOTES\n|hello\n>\n"
                             "<SOURCE WAVE\nFILE \"a.wav\"\n>\n>\n";
    EXPECT_EQ(renderContextChunk(item, false, kNoStages),
              "<ITEM\nPOSITION 1\n<SOURCE WAVE\nFILE \"a.wav\"\n>\n>\n");
}

TEST(ReaperRenderContextChunkTest, ChunksThatDoNotNestGiveNone) {
    // Each text breaks one rule: a single root of the expected kind, every block closed, every FX
    // entry ended by WAK before another BYPASS or the end of its chain, and points with enough
    // values. Two values are too few, while three are padded.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a second root", "<TRACK\nIPHASE 0\n>\n<TRACK\n>\n"},
        {"a line after the root", "<TRACK\nIPHASE 0\n>\nIPHASE 1\n"},
        {"an unclosed block", "<TRACK\n<FXCHAIN\nSHOW 0\n>\n"},
        {"an unclosed skipped block", "<TRACK\n<ITEM\nPOSITION 0\n>\n"},
        {"BYPASS inside a pending entry", "<TRACK\n<FXCHAIN\nBYPASS 0 0 0\nBYPASS 0 0 0\n"
                                          "FXID {A}\nWAK 0 0\n>\n>\n"},
        {"an entry never closed", "<TRACK\n<FXCHAIN\nBYPASS 0 0 0\nFXID {A}\n>\n>\n"},
        {"a short point", "<TRACK\n<VOLENV\nPT 1 0.5\n>\n>\n"},
        {"another root", "<ITEM\n>\n"},
        {"a close first", ">\n<TRACK\n>\n"},
        {"nothing", " \n\t\n"},
    };
    for (const auto& [name, chunk] : cases) {
        EXPECT_FALSE(renderContextChunk(chunk, true, kNoStages)) << name;
    }
    // Fields for which this is true are gathered at the end of the track. MUTESOLO is rewritten
    // where it stands instead.
    EXPECT_TRUE(canonicalMixerField("PANLAWFLAGS"));
    EXPECT_FALSE(canonicalMixerField("MUTESOLO"));
}

TEST(ReaperRenderContextChunkTest, AnItemCountsOnlyWhenItOverlapsTheWindowByMoreThanFourSamples) {
    const ResolvedListenWindow window{.start = 10.0, .end = 20.0};
    const double rate = 48000.0;
    const double sample = 1.0 / rate;
    struct Case {
        const char* name;
        double position;
        double length;
        double sampleRate;
        bool overlaps;
    };
    // An item at 5.0 with length 5.0 plus 3 samples ends 3 samples past the window's start at
    // 10.0, which is too little; 5 samples are enough. Testing 3 and 5 keeps floating-point
    // rounding away from the limit of four.
    const std::vector<Case> cases = {
        {"ends 3 samples into the window", 5.0, 5.0 + 3 * sample, rate, false},
        {"ends 5 samples into the window", 5.0, 5.0 + 5 * sample, rate, true},
        {"starts 3 samples before the end", 20.0 - 3 * sample, 4.0, rate, false},
        {"starts 5 samples before the end", 20.0 - 5 * sample, 4.0, rate, true},
        {"covers the window", 0.0, 100.0, rate, true},
        {"no length", 12.0, 0.0, rate, false},
        {"position not finite", std::nan(""), 4.0, rate, false},
        {"no sample rate", 12.0, 4.0, 0.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mediaItemOverlapsListenWindow(c.position, c.length, window, c.sampleRate),
                  c.overlaps)
            << c.name;
    }
}

TEST(ReaperRenderContextChunkTest, MediaPathsAreTheQuotedFileLinesOfSources) {
    using Paths = std::vector<std::string>;
    // An empty list means that no source names a file, while none means that a FILE line within a
    // source could not be read: unquoted, empty or without its closing quote. Any of the three
    // quote characters may enclose a path, and the other two are then plain text. Backslashes stay
    // as they are.
    const std::vector<std::pair<std::string, std::optional<Paths>>> cases = {
        {"<ITEM\n<SOURCE WAVE\nFILE \"/a b.wav\" 1\n>\n>\n", Paths{"/a b.wav"}},
        {"<ITEM\n<SOURCE SECTION\n<SOURCE WAVE\n  FILE `it's \"q\".wav`\n>\n>\n>\n",
         Paths{"it's \"q\".wav"}},
        {"<ITEM\n<SOURCE WAVE\nFILE 'a\\b.wav'\n>\n>\nFILE \"outside.wav\"\n", Paths{"a\\b.wav"}},
        {"<ITEM\nFILE \"not a source.wav\"\n>\n", Paths{}},
        {"<ITEM\n<SOURCE WAVE\nFILE bare.wav\n>\n>\n", std::nullopt},
        {"<ITEM\n<SOURCE WAVE\nFILE \"\"\n>\n>\n", std::nullopt},
        {"<ITEM\n<SOURCE WAVE\nFILE \"unclosed.wav\n>\n>\n", std::nullopt},
    };
    for (const auto& [chunk, paths] : cases) {
        EXPECT_EQ(itemMediaFilePaths(chunk), paths) << chunk;
    }
}

TEST(ReaperRenderContextChunkTest, TheMediaHashIsFnv1aFromOurOwnStartOverTheWholeFile) {
    constexpr std::uint64_t kPublishedOffsetBasis = 0xcbf29ce484222325ULL;
    EXPECT_NE(kMediaContentHashStart, kPublishedOffsetBasis);
    // This known FNV-1a result for "a" checks the arithmetic apart from the start value the
    // adapter uses.
    EXPECT_EQ(mediaContentHash(kPublishedOffsetBasis, "a"), 0xaf63dc4c8601ec8cULL);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "tonvik-media-hash-test.bin";
    std::string bytes(200 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The pattern repeats every 251 bytes, which divides no power-of-two block size, so
        // neighbouring blocks of a buffered read differ from each other.
        bytes[i] = static_cast<char>(i * 7919 % 251);
    }
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before it is hashed.
    std::ofstream(path, std::ios::binary) << bytes;
    const std::optional<HashedMediaFile> hashed = hashMediaFile(path);
    ASSERT_TRUE(hashed);
    EXPECT_EQ(hashed->hash, mediaContentHash(kMediaContentHashStart, bytes));
    EXPECT_EQ(hashed->stamp.size, bytes.size());
    std::filesystem::remove(path);
    // A missing file and a directory both give none rather than the hash of empty content.
    EXPECT_FALSE(hashMediaFile(path));
    EXPECT_FALSE(hashMediaFile(std::filesystem::temp_directory_path()));
}

} // namespace
} // namespace tonvik::test
