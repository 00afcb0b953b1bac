#pragma once

// The panel's item in REAPER's Extensions menu, for the extension shell: plain C++, so that the
// shell needs no AppKit.

// Adds "Open Tonvik Panel" for the panel action's command id to the menu (an NSMenu, passed
// untyped), unless the menu holds an item with that tag already.
void appendMacExtensionMenuItem(void* menu, int commandId);
