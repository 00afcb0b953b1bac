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

    [[gnu::format(printf, 2, 3)]] void AddLine(const char* format, ...) override;
    int GetLine(char* buffer, int bufferSize) override;
    std::int64_t GetOutputSize() override;
    int GetTempFlag() override { return tempFlag; }
    void SetTempFlag(int flag) override { tempFlag = flag; }

    std::vector<std::string> lines;
    std::size_t next = 0;
    int tempFlag = 0;
};

} // namespace tonvik::standin
