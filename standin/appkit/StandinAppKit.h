#pragma once

// What the views use of AppKit beyond GNUstep's gui 0.29: our own categories and classes,
// imported after AppKit itself by mac/TonvikAppKit.h.

#import "standin/appkit/AppKitModernNames.h"
#import "standin/appkit/NSAlert+CompletionSheets.h"
#import "standin/appkit/NSApplication+ActivationPolicy.h"
#import "standin/appkit/NSBitmapImageRep+Retagging.h"
#import "standin/appkit/NSButton+Constructors.h"
#import "standin/appkit/NSColor+SemanticColors.h"
#import "standin/appkit/NSEvent+LocalMonitors.h"
#import "standin/appkit/NSFont+SystemWeight.h"
#import "standin/appkit/NSOpenPanel+ScriptedAnswers.h"
#import "standin/appkit/NSStackView.h"
#import "standin/appkit/NSTextField+Constructors.h"
#import "standin/appkit/NSWindow+Appearance.h"
#import "standin/appkit/NSRunLoop+CommonModes.h"
#import "standin/appkit/NSView+AccessibilityHelp.h"
#import "standin/appkit/NSView+Appearance.h"
#import "standin/appkit/NSView+Identification.h"
#import "standin/appkit/NSView+LayerBacking.h"
#import "standin/appkit/NSView+TrackingAreas.h"
#import "standin/appkit/NSWindow+CompletionSheets.h"
#import "standin/appkit/NSWindow+StyleMask.h"
#import "standin/appkit/NSWorkspace+AccessibilityDisplay.h"
#import "standin/appkit/QuartzCoreLayers.h"
#import "standin/appkit/TonvikAnswerScript.h"
#import "standin/appkit/TonvikTransientPopover.h"
