#pragma once

// The question before hiding targets that prepared candidates vary: asked by the rows' Hide
// buttons, the target browser and the Clear targets command. Does nothing unless the panel
// holds a hide awaiting confirmation; the caller refreshes afterwards.

namespace tonvik {
class ReaperProbePanel;
}

void confirmPendingTargetHide(tonvik::ReaperProbePanel& panel);
