#import "mac/ProductAlert.h"

NSAlert* productAlert() {
#if defined(GNUSTEP)
    // Here alerts answer from the test script when it holds an answer.
    NSAlert* alert = [[[TonvikScriptedAlert alloc] init] autorelease];
#else
    NSAlert* alert = [[[NSAlert alloc] init] autorelease];
#endif
    NSWindow* window = [alert window];
    [window setAppearance:[NSAppearance appearanceNamed:NSAppearanceNameDarkAqua]];
    return alert;
}
