#pragma once

#import <AppKit/AppKit.h>

// The names AppKit has given its flags and types since GNUstep's gui 0.29 took its own, for the
// same values.

typedef NSRect CGRect;

static const NSEventModifierFlags NSEventModifierFlagCapsLock = NSAlphaShiftKeyMask;
static const NSEventModifierFlags NSEventModifierFlagShift = NSShiftKeyMask;
static const NSEventModifierFlags NSEventModifierFlagControl = NSControlKeyMask;
static const NSEventModifierFlags NSEventModifierFlagOption = NSAlternateKeyMask;
static const NSEventModifierFlags NSEventModifierFlagCommand = NSCommandKeyMask;
static const NSEventMask NSEventMaskAny = NSAnyEventMask;
static const NSEventType NSEventTypeKeyDown = NSKeyDown;
static const NSEventType NSEventTypeLeftMouseDragged = NSLeftMouseDragged;
static const NSEventMask NSEventMaskKeyDown = NSKeyDownMask;
static const NSCompositingOperation NSCompositingOperationSourceOver = NSCompositeSourceOver;
static const NSButtonType NSButtonTypeSwitch = NSSwitchButton;
static const NSButtonType NSButtonTypeMomentaryPushIn = NSMomentaryPushInButton;
static const NSBezelStyle NSBezelStyleRounded = NSRoundedBezelStyle;
static const NSBezelStyle NSBezelStyleRegularSquare = NSRegularSquareBezelStyle;
static const NSBitmapImageFileType NSBitmapImageFileTypePNG = NSPNGFileType;
static const NSCompositingOperation NSCompositingOperationCopy = NSCompositeCopy;
// AppKit's inline bezel has GNUstep's number 15 (its NeXT bezel); the panel's buttons draw
// themselves whatever the bezel.
static const NSBezelStyle NSBezelStyleInline = static_cast<NSBezelStyle>(15);
