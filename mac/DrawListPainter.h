#pragma once

// The one painter of draw lists, into the current graphics context, and the conversions
// between AppKit's values and the draw list's.

#import "mac/TonvikAppKit.h"
#import "mac/TonvikStrings.h"

#include "mac/logic/DrawList.h"

#include <string>

namespace tonvik::mac {

void paintDrawList(const DrawList& list);

NSColor* nsColor(const DrawColor& color);
NSFont* nsFont(const DrawFont& font);
NSRect nsRect(const DrawRect& rect);
DrawRect drawRect(NSRect rect);
DrawColor drawColor(NSColor* color);
DrawFont drawFont(NSFont* font);
DrawTextAlignment drawAlignment(NSTextAlignment alignment);
// The shared product logo, decoded from the embedded PNG on first use.
NSImage* productLogoImage();

} // namespace tonvik::mac
