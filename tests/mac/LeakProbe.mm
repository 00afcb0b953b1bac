// Leaks one object of ours on purpose. Run under the GNUstep suppressions, LeakSanitizer must
// still name it: the suppressions hide GNUstep's own allocations, never ours.

#import "mac/TonvikNoticeSheet.h"

int main() {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    TonvikNoticeSheet* leaked = [[TonvikNoticeSheet alloc] init];
    (void)leaked;
    [pool release];
    return 0;
}
