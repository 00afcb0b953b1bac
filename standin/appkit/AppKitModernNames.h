#pragma once

#import <AppKit/AppKit.h>

// The names AppKit has given its flags and types since GNUstep's gui 0.29 took its own, for the
// same values, each where the installed GNUstep does not declare it (newer ones declare some:
// cmake/TonvikObjectiveCpp.cmake looks).

#ifndef TONVIK_GNUSTEP_HAS_CGRect
typedef NSRect CGRect;
#endif

#ifndef TONVIK_GNUSTEP_HAS_NSEventModifierFlagCapsLock
static const NSEventModifierFlags NSEventModifierFlagCapsLock = NSAlphaShiftKeyMask;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventModifierFlagShift
static const NSEventModifierFlags NSEventModifierFlagShift = NSShiftKeyMask;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventModifierFlagControl
static const NSEventModifierFlags NSEventModifierFlagControl = NSControlKeyMask;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventModifierFlagOption
static const NSEventModifierFlags NSEventModifierFlagOption = NSAlternateKeyMask;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventModifierFlagCommand
static const NSEventModifierFlags NSEventModifierFlagCommand = NSCommandKeyMask;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventMaskAny
static const NSEventMask NSEventMaskAny = NSAnyEventMask;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventTypeKeyDown
static const NSEventType NSEventTypeKeyDown = NSKeyDown;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventTypeLeftMouseDragged
static const NSEventType NSEventTypeLeftMouseDragged = NSLeftMouseDragged;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSEventMaskKeyDown
static const NSEventMask NSEventMaskKeyDown = NSKeyDownMask;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSCompositingOperationSourceOver
static const NSCompositingOperation NSCompositingOperationSourceOver = NSCompositeSourceOver;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSButtonTypeSwitch
static const NSButtonType NSButtonTypeSwitch = NSSwitchButton;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSButtonTypeMomentaryPushIn
static const NSButtonType NSButtonTypeMomentaryPushIn = NSMomentaryPushInButton;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSBezelStyleRounded
static const NSBezelStyle NSBezelStyleRounded = NSRoundedBezelStyle;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSBezelStyleRegularSquare
static const NSBezelStyle NSBezelStyleRegularSquare = NSRegularSquareBezelStyle;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSBitmapImageFileTypePNG
static const NSBitmapImageFileType NSBitmapImageFileTypePNG = NSPNGFileType;
#endif
#ifndef TONVIK_GNUSTEP_HAS_NSCompositingOperationCopy
static const NSCompositingOperation NSCompositingOperationCopy = NSCompositeCopy;
#endif
// AppKit's inline bezel has GNUstep's number 15 (its NeXT bezel); the panel's buttons draw
// themselves whatever the bezel.
#ifndef TONVIK_GNUSTEP_HAS_NSBezelStyleInline
static const NSBezelStyle NSBezelStyleInline = static_cast<NSBezelStyle>(15);
#endif
