#pragma once

namespace tonvik {

// What a winner apply of a list of values reports: whether every value was written, and
// whether nothing of a failed apply is left waiting to be rolled back. A default result claims
// neither, so a caller that forgets to fill it asks for recovery rather than success.
struct WinnerValueApplyResult {
    bool applied = false;
    bool rollbackComplete = false;

    bool operator==(const WinnerValueApplyResult&) const = default;
};

} // namespace tonvik
