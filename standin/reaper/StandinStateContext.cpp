/*
 * Formats written lines into a shared list and hands them back in order through a cursor, so one
 * context can be filled and then read.
 */
#include "standin/reaper/StandinStateContext.h"

#include "standin/reaper/ReaperStandin.h"

#include <cstdarg>
#include <cstdio>

namespace tonvik::standin {

void StandinStateContext::AddLine(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Formatting uses up a va_list, so the measuring pass takes a copy and the writing pass keeps
    // the original.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        // The extra byte lets the terminator land on the string's own; without it the last
        // character would be cut.
        std::vsnprintf(line.data(), line.size() + 1, format, arguments);
    }
    va_end(arguments);
    lines.push_back(std::move(line));
}

int StandinStateContext::GetLine(char* buffer, int bufferSize) {
    if (next >= lines.size()) {
        return -1;
    }
    copyToBuffer(lines[next++], buffer, bufferSize);
    return 0;
}

// Each line is written with its line feed.
std::int64_t StandinStateContext::GetOutputSize() {
    std::int64_t size = 0;
    for (const std::string& line : lines) {
        size += static_cast<std::int64_t>(line.size()) + 1;
    }
    return size;
}

} // namespace tonvik::standin
