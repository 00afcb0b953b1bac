#pragma once

// What the render probe keeps between its steps: the value each written target had before a
// candidate was written into it, and the settling decision shared by the renders of a batch.

#include "model/CandidateAppliedGain.h"
#include "model/ListenWindow.h"
#include "model/TargetIdentity.h"
#include "reaper/ReaperExtensionApi.h"
#include "reaper/targets/ReaperWinnerApplyRecord.h"

namespace tonvik {

// A target whose candidate value is, or may be, in the project, with the value to put back.
struct CandidateTargetRestore {
    TargetIdentity target;
    double value = 0.0; // before the first candidate write; finite
    AutomationTargetPolicy policy = AutomationTargetPolicy::excludeAutomated;
    ResolvedListenWindow window;
    ReaProject* project = nullptr;
    // The envelope as it was, when the candidates are written through it.
    std::optional<WinnerApplyRestoreRecord::Envelope> envelope;
};

// Whether the candidates of one batch wait for slow FX before they are rendered.
struct RenderSettlingState {
    bool checked = false; // the settling check already ran
    bool aborted = false; // the project changed while the user was asked
    double delaySeconds = 0.0;
};

// A Level Target renders can be measured for: loudness from -35 to -3 LUFS, a range whose
// minimum is not above its maximum, a true-peak ceiling not above 0 dBTP, or off.
bool validLevelTarget(const CandidateAppliedGainRequest& target);

} // namespace tonvik
