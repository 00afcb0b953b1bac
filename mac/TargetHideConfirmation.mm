#import "mac/TargetHideConfirmation.h"

#import "mac/ProductAlert.h"
#import "mac/TonvikStrings.h"

#include "panel/ReaperProbePanel.h"

void confirmPendingTargetHide(tonvik::ReaperProbePanel& panel) {
    if (!panel.preparedTargetHideConfirmationPending()) {
        return;
    }
    NSAlert* alert = productAlert();
    [alert setMessageText:@"Hide targets used by prepared candidates?"];
    [alert setInformativeText:tonvik::mac::ns(panel.preparedTargetHideConfirmationDetail())];
    [alert addButtonWithTitle:@"Hide targets"];
    [alert addButtonWithTitle:@"Cancel"];
    if (runProductAlert(alert) == NSAlertFirstButtonReturn) {
        panel.confirmPreparedTargetHide();
    } else {
        panel.cancelPreparedTargetHide();
    }
}
