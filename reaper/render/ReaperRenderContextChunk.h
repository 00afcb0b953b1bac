#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

// The mixer lines of a track chunk whose order REAPER may change without changing the sound.
bool canonicalMixerField(std::string_view key);

// The part of a track chunk (track true, root "<TRACK") or of an item chunk (root "<ITEM")
// that changes what a render sounds like, in one canonical form: names, colours, sizes,
// selection, window state, solo and mute, hardware outputs, items and record-input FX of a
// track, and point selection in envelopes are left out, the mixer lines are sorted, and each
// Norm Gain stage (FX GUID texts in normStageFxGuids) is one line naming only its GUID, so
// its gain and bypass do not count but its place in the chain does. None for a chunk that is
// not one whole block of the root, or whose FX entries do not nest.
std::optional<std::string> renderContextChunk(std::string_view chunk, bool track,
                                              const std::vector<std::string>& normStageFxGuids);

} // namespace tonvik
