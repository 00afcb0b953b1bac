// Block support for GNUstep's headers over gcc's objc runtime, which has no header of its own.
#include <Block.h>
