#pragma once

// The FX Target Presets sheet, for the main view's menu item; plain C++ so that its callers
// need no AppKit.

namespace tonvik {

class ReaperProbePanel;

// Shows the sheet on the panel window (an NSWindow); does nothing when the window is null or
// already has a sheet attached.
void showNativeFxTargetPresetManager(ReaperProbePanel& panel, void* window);

} // namespace tonvik
