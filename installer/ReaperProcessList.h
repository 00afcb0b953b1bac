#pragma once

namespace tonvik {

// True while any process runs whose executable is named "REAPER" in any letter case, read
// afresh from the system's process list at every call. This is the Linux form of the test
// the setup application hands to MacInstallTransaction; on macOS the application asks the
// running-application list instead.
bool reaperIsRunning();

} // namespace tonvik
