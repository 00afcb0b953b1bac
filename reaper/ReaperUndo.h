#pragma once

#include "reaper/ReaperExtensionApi.h"

#include <string>
#include <vector>

namespace tonvik {

class NativeOperation;
class ReaperHostAdapter;

// REAPER's undo flag for "project state"; -1 covers every kind.
inline constexpr int kUndoProjectState = 8;
inline constexpr int kUndoAll = -1;

// The ends of undo blocks whose project could not be told open or closed (REAPER's tabs did
// not read): each is made once a read finds its project open, and forgotten once one finds it
// closed, since REAPER drops a closed project's block with it.
class WaitingUndoEnds {
  public:
    void wait(ReaProject* project, std::string description, int flags);
    // Makes every end that can be made now; called before any other undo work.
    void close(const reaper_plugin_info_t& api);
    bool empty() const { return ends_.empty(); }

  private:
    struct End {
        ReaProject* project = nullptr;
        std::string description;
        int flags = kUndoAll;
    };
    std::vector<End> ends_;
};

// Opens an undo block in the operation's project, only while that project is still active;
// the ends that waited are made first.
bool beginUndo(const NativeOperation& operation);
// Closes a block opened in the project, when it is still open, even in a background tab: a
// block is never closed in a project it was not opened in, and a closed project's pointer
// never reaches REAPER. Where the tabs cannot tell, the end waits with the adapter.
void endUndoInOpenProject(ReaperHostAdapter& adapter, ReaProject* project,
                          const std::string& description, int flags = kUndoAll);

} // namespace tonvik
