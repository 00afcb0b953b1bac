#pragma once

// AppKit for the setup application: the platform's own, and on GNUstep our stand-ins for what
// it lacks.

#import <AppKit/AppKit.h>

#if defined(GNUSTEP)
#import "standin/appkit/StandinAppKit.h"
#endif
