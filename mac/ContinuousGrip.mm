#import "mac/ContinuousGrip.h"

#import "mac/DrawListPainter.h"

#include "mac/logic/ContinuousGripLook.h"

using namespace tonvik::mac;

void drawContinuousGrip(CGRect rect, NSColor* color, bool productStyle, bool outline, bool split) {
    paintDrawList(
        continuousGripDrawList(drawRect(rect), drawColor(color),
                               {.product = productStyle, .outline = outline, .split = split},
                               drawColor([NSColor separatorColor])));
}
