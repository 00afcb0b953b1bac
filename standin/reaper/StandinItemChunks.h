#pragma once

#include "standin/reaper/ReaperStandin.h"

#include <string>

namespace tonvik::standin {

// A text as a chunk writes it: in double quotes, with a quote or backslash escaped.
std::string chunkQuoted(const std::string& text);
// A path as REAPER writes a media FILE value: nothing is escaped; the quote is a double quote,
// an apostrophe when the path holds a double quote, a backquote when it holds both, and with
// all three the path's backquotes become apostrophes.
std::string chunkFileValue(std::string path);
// A number with 17 significant digits.
std::string chunkNumber(double value);

// The item's "<ITEM" block: its place, display lines, notes and source.
std::string itemChunkText(MediaItem& item);

} // namespace tonvik::standin
