#pragma once

// AppKit for the display tests: the platform's own, and on GNUstep our stand-ins for what it
// lacks.

#import <AppKit/AppKit.h>

#if defined(GNUSTEP)
#import "standin/appkit/StandinAppKit.h"
#endif
