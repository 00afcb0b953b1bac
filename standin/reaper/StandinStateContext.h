#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <string>
#include <utility>
#include <vector>

namespace tonvik::standin {

// The lines of a project or undo state being written, or being read from next on.
class StandinStateContext final : public ProjectStateContext {
  public:
    StandinStateContext() = default;
    explicit StandinStateContext(std::vector<std::string> stateLines)
        : lines(std::move(stateLines)) {}

    void AddLine(const char* format, ...) override;
    int GetLine(char* buffer, int bufferSize) override;

    std::vector<std::string> lines;
    std::size_t next = 0;
};

} // namespace tonvik::standin
