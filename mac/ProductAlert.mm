#import "mac/ProductAlert.h"

#import "mac/TonvikKeyViewLoop.h"

namespace {

// The loop lives in the controls' links, which end with the alert's window.
void linkKeys(NSAlert* alert) {
#if defined(GNUSTEP)
    [static_cast<TonvikScriptedAlert*>(alert) layout];
#else
    [alert layout];
#endif
    TonvikKeyViewLoop* loop =
        [[[TonvikKeyViewLoop alloc] initWithRoot:[[alert window] contentView]] autorelease];
    // Where the window has no first control of its own, Tab starts at the first.
    if ([[loop views] count] > 0 && [[alert window] initialFirstResponder] == nil) {
        [[alert window] setInitialFirstResponder:[[loop views] objectAtIndex:0]];
    }
}

} // namespace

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

NSModalResponse runProductAlert(NSAlert* alert) {
    linkKeys(alert);
    return [alert runModal];
}

void beginProductAlertSheet(NSAlert* alert, NSWindow* window,
                            void (^handler)(NSModalResponse response)) {
    linkKeys(alert);
    [alert beginSheetModalForWindow:window completionHandler:handler];
}
