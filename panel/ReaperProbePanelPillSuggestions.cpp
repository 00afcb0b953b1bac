#include "panel/ReaperProbePanel.h"

namespace tonvik {

bool ReaperProbePanel::dismissPillSuggestion() {
    for (auto entry = suggestedEdits_.begin(); entry != suggestedEdits_.end(); ++entry) {
        if (!entry->second.committed) {
            suggestedEdits_.erase(entry);
            return true;
        }
    }
    return false;
}

} // namespace tonvik
