#pragma once

// Answers REAPER gives where its documentation leaves more than one reading open. The
// simulated host answers one way by default; a test turns a switch on to get the other
// plausible answer, so the extension is run under both.

namespace tonvik::standin {

struct StandinReadings {
    // TrackFX_GetNamedConfigParm into a buffer too small for the text answers false and leaves
    // the buffer empty (by default it answers true with the text cut and NUL-terminated).
    bool namedConfigRefusesShortBuffers = false;
    // GetProjExtState into a buffer too small answers the length of the cut text it copied
    // (by default the length of the whole value).
    bool projExtStateAnswersCopiedLength = false;
    // GetProjectPathEx names the project's recording folder, a subfolder of the project file's
    // folder, and for an unsaved project the default media folder (by default the project
    // file's folder, and nothing for an unsaved project).
    bool projectPathIsRecordingFolder = false;
    // Envelope_SortPoints puts points with equal times in the reverse of their order (by
    // default it keeps their order).
    bool sortReversesEqualTimes = false;
    // CalculateNormalization of a silent source: the factor it answers for every target (1 by
    // default; 0, as for a source it cannot measure, or infinity are as plausible).
    double silenceNormalization = 1.0;
};

// The name of the recording subfolder and of the default media folder under the resource
// folder, when projectPathIsRecordingFolder is on.
inline constexpr const char* kStandinRecordingFolder = "Audio";
inline constexpr const char* kStandinDefaultMediaFolder = "REAPER Media";

} // namespace tonvik::standin
