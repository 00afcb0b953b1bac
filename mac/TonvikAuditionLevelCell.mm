#import "mac/TonvikAuditionLevelCell.h"

#import "mac/ContinuousGrip.h"
#import "mac/DrawListPainter.h"

#include "mac/logic/ContinuousGripLook.h"

using namespace tonvik::mac;

@implementation TonvikAuditionLevelCell

- (NSRect)knobRectFlipped:(BOOL)flipped {
    return nsRect(levelKnobRect(drawRect([super knobRectFlipped:flipped])));
}

- (DrawList)barDrawList:(NSRect)rect {
    return levelBarDrawList(
        drawRect(rect), [[NSWorkspace sharedWorkspace] accessibilityDisplayShouldIncreaseContrast]);
}

- (void)drawBarInside:(NSRect)rect flipped:(BOOL)flipped {
    (void)flipped;
    paintDrawList([self barDrawList:rect]);
}

// The grip centres on the base class's knob, whatever rectangle AppKit hands in.
- (void)drawKnob:(NSRect)knobRect {
    (void)knobRect;
    const NSRect baseKnob = [super knobRectFlipped:[[self controlView] isFlipped]];
    drawContinuousGrip(nsRect(levelKnobGripRect(drawRect(baseKnob))),
                       nsColor(levelKnobColor([self isEnabled] == YES)), true, false, false);
}

@end
